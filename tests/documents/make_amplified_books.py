#!/usr/bin/env python3
"""Small books that ask for much, and files that are not what their names
say, made here: what each must give in batch mode.

    make_amplified_books.py FOLDER

Writes one sub-folder per case under FOLDER/book/ and FOLDER/cases.tsv:
name, book path, the exit status expected, a piece of the message expected
on standard error ("-" for none), "text" when the pages must show text (else
"-"), the memory limit in KB to run it under ("-" for none), and the least
and most page files it may give ("LOW-HIGH", "-" for any).
"""
import os, struct, sys, zipfile, zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_hostile_books import write_book  # noqa: E402

WORDS = "Amplified words stay on the page. "


def png(width, height, rgb=(200, 30, 30)):
    """A PNG of one colour, its rows compressed as one stream, so that a big
    picture is a small file."""
    row = b"\0" + bytes(rgb) * width
    compressor = zlib.compressobj(9)
    data = b"".join(compressor.compress(row) for _ in range(height)) + compressor.flush()

    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def palette_pngs(width, height, count):
    """Distinct pictures of one colour each: one compressed stream of index
    0, each with a palette of its own."""
    data = zlib.compress((b"\0" + b"\0" * width) * height, 9)

    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF)
    header = chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    return [b"\x89PNG\r\n\x1a\n" + header + chunk(b"PLTE", bytes((i * 8 % 256, 40, 200)))
            + chunk(b"IDAT", data) + chunk(b"IEND", b"") for i in range(count)]


def xhtml(body, head=""):
    return ("<?xml version='1.0' encoding='utf-8'?>\n<html xmlns='http://www.w3.org/1999/xhtml'>"
            f"<head><title>t</title>{head}</head><body>{body}</body></html>")


def epub(path, documents, spine, extra=(), manifest_extra="", spine_extra=""):
    """documents: {name: xhtml}; spine: the names in reading order (repeats
    allowed); extra: (name, bytes) entries beside them; manifest_extra and
    spine_extra: more items and references as they are."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", compress_type=zipfile.ZIP_STORED)
        z.writestr("META-INF/container.xml",
                   "<?xml version='1.0'?><container version='1.0' xmlns='urn:oasis:names:tc:opendocument:xmlns:container'>"
                   "<rootfiles><rootfile full-path='OEBPS/content.opf' media-type='application/oebps-package+xml'/>"
                   "</rootfiles></container>")
        ids = {name: f"d{i}" for i, name in enumerate(documents)}
        items = "".join(f"<item id='{ids[n]}' href='{n}' media-type='application/xhtml+xml'/>" for n in documents)
        refs = "".join(f"<itemref idref='{ids[n]}'/>" for n in spine)
        z.writestr("OEBPS/content.opf",
                   "<?xml version='1.0'?><package xmlns='http://www.idpf.org/2007/opf' version='3.0' unique-identifier='id'>"
                   "<metadata xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:identifier id='id'>x</dc:identifier>"
                   "<dc:title>Amplified</dc:title><dc:language>en</dc:language></metadata>"
                   f"<manifest>{items}{manifest_extra}</manifest><spine>{refs}{spine_extra}</spine></package>")
        for name, text in documents.items():
            z.writestr("OEBPS/" + name, text)
        for name, data in extra:
            z.writestr("OEBPS/" + name, data)


def fb2_text(body, declaration="<?xml version='1.0' encoding='utf-8'?>"):
    return (f"{declaration}\n<FictionBook xmlns='http://www.gribuser.ru/xml/fictionbook/2.0'>"
            "<description><title-info><book-title>Amplified</book-title></title-info></description>"
            f"<body>{body}</body></FictionBook>")


def main():
    root = os.path.abspath(sys.argv[1])
    cases = []

    def case(name, book_name, data, exit_status, message="-", text="text", memory="-", setup=None, pages="-"):
        path = write_book(root, name, book_name, data, setup)
        cases.append((name, path, str(exit_status), message, text, memory, pages))

    chapter = xhtml("".join(f"<p>{i}. {WORDS * 3}</p>" for i in range(900)))  # about 92 KB
    # ---- spine references ----------------------------------------------------
    case("spine-once", "book.epub", lambda p: epub(p, {"c.xhtml": chapter}, ["c.xhtml"]), 0, pages="200-450")
    case("spine-3-times", "book.epub", lambda p: epub(p, {"c.xhtml": chapter}, ["c.xhtml"] * 3), 0, pages="600-1350")
    case("spine-2000-times", "book.epub", lambda p: epub(p, {"c.xhtml": chapter}, ["c.xhtml"] * 2000), 1,
         "64 MB of text", "-")
    small = xhtml(f"<p>{WORDS}</p>")
    case("spine-20000-times", "book.epub", lambda p: epub(p, {"c.xhtml": small}, ["c.xhtml"] * 20000), 1,
         "more than 10000 spine references", "-")
    # ---- inflated documents ----------------------------------------------------
    huge = xhtml(f"<p>{WORDS}</p>" + "<p>" + "a " * (100 << 20) + "</p>")  # 200 MB, a few hundred KB zipped
    case("chapter-200mb", "book.epub", lambda p: epub(p, {"c.xhtml": huge}, ["c.xhtml"]), 1, "64 MB of text", "-")
    # ---- styles ------------------------------------------------------------------
    style = "<style>p { color: #202020; margin-left: 1px } p + p { text-indent: 1em } .x p { font-weight: bold }</style>"
    styled = xhtml("".join(f"<p>{WORDS}</p>" for _ in range(2000)), style * 2000)
    case("style-2000-times", "book.epub", lambda p: epub(p, {"c.xhtml": styled}, ["c.xhtml"]), 0)
    sheets = xhtml(f"<p>{WORDS}</p>", "".join(f"<style>.c{i} {{ color: red }} {'/* pad */' * 2000}</style>"
                                              for i in range(1200)))
    case("styles-20mb", "book.epub", lambda p: epub(p, {"c.xhtml": sheets}, ["c.xhtml"]), 0,
         "stylesheets past 16 MB")
    # ---- pictures ------------------------------------------------------------------
    big = palette_pngs(5600, 5600, 30)
    pictures = xhtml("".join(f"<p>{WORDS}</p><p><img src='p{i}.png'/></p>" for i in range(30)))
    # Decoded at their own size up to half the budget, the rest at the page's.
    case("pictures-30x5600", "book.epub",
         lambda p: epub(p, {"c.xhtml": pictures}, ["c.xhtml"], extra=[(f"p{i}.png", big[i]) for i in range(30)]), 0,
         pages="31-31")
    mid = png(2000, 2000)
    paths = ["a.png", "./a.png", "sub/../a.png", "a.png?v=1", "a.png#top", "%61.png", "sub/./../a.png", ".//a.png",
             "link.png", "sub/link.png"] * 4

    def html_folder(folder):
        os.makedirs(os.path.join(folder, "sub"), exist_ok=True)
        with open(os.path.join(folder, "a.png"), "wb") as f:
            f.write(mid)
        for link in ("link.png", "sub/link.png"):
            if not os.path.lexists(os.path.join(folder, link)):
                os.symlink(os.path.join(folder, "a.png"), os.path.join(folder, link))
    case("picture-40-paths", "book.html",
         "<html><body>" + "".join(f"<p>{WORDS}<img src='{p}'/></p>" for p in paths) + "</body></html>", 0,
         setup=html_folder, pages="41-41")
    case("picture-300-refs", "book.html",
         "<html><body>" + "".join(f"<p>{WORDS}<img src='a.png'/></p>" for _ in range(300)) + "</body></html>", 0,
         setup=html_folder, pages="301-301")
    tiny = png(1, 1)

    def one_pixel(folder):
        with open(os.path.join(folder, "dot.png"), "wb") as f:
            f.write(tiny)
    for height in (4000000, 8000000):
        case(f"img-height-{height}", "book.html",
             f"<html><body><p>{WORDS}</p><p><img src='dot.png' height='{height}'/></p><p>{WORDS}</p></body></html>", 0,
             setup=one_pixel, pages="2-4")
        case(f"img-thin-{height}", "book.html",
             f"<html><body><p>{WORDS}</p><p><img src='dot.png' width='1' height='{height}'/></p><p>{WORDS}</p>"
             "</body></html>", 0, setup=one_pixel, pages="2-4")
    case("img-css-size", "book.html",
         f"<html><body><p>{WORDS}</p><p><img src='dot.png' style='width: 9000000px; height: 9000000px'/></p>"
         f"<p>{WORDS}</p></body></html>", 0, setup=one_pixel, pages="2-4")
    # ---- structure ---------------------------------------------------------------
    case("div-100000", "book.html", f"<html><body>{'<div>' * 100000}{WORDS}{'</div>' * 100000}</body></html>", 0)
    attributes = " ".join(f"a{i}='v'" for i in range(200000))
    case("attributes-200000", "book.fb2", fb2_text(f"<section><p {attributes}>{WORDS}</p></section>"), 0)
    # ---- dropped silently --------------------------------------------------------
    case("pictures-under-2gb", "book.epub",
         lambda p: epub(p, {"c.xhtml": pictures}, ["c.xhtml"], extra=[(f"p{i}.png", big[i]) for i in range(30)]), 0,
         memory=str(2000000), pages="31-31")
    # A picture whose pixels cannot be decoded is named, not dropped silently.
    damaged = png(300, 300)
    damaged = damaged[:60] + b"\0" * 40 + damaged[100:]

    def damaged_folder(folder):
        with open(os.path.join(folder, "bad.png"), "wb") as f:
            f.write(damaged)
    case("picture-damaged", "book.html", f"<html><body><p>{WORDS}</p><p><img src='bad.png'/></p></body></html>", 0,
         "could not be decoded", setup=damaged_folder)
    hidden = "".join(f"<p style='display:none'>{WORDS}</p><div style='visibility:hidden'><p>{WORDS}</p></div>"
                     for _ in range(5000))
    case("hidden-text", "book.html", f"<html><body><p>{WORDS}</p>{hidden}<p>{WORDS}</p></body></html>", 0,
         pages="2-2")
    # ---- content decides ---------------------------------------------------------
    binaries = {
        "png": (png(20, 20), "a PNG image"),
        "elf": (b"\x7fELF\x02\x01\x01" + bytes(range(256)) * 20, "a program"),
        "gzip": (b"\x1f\x8b\x08\x00" + os.urandom(2000), "a gzip archive"),
        "pdf": (b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n" + os.urandom(2000), "a PDF document"),
    }
    for kind, (data, said) in binaries.items():
        for suffix in ("html", "md", "fb2", "txt"):
            case(f"{kind}-as-{suffix}", f"book.{suffix}", data, 1, said, "-")

    def plain_zip(p):
        with zipfile.ZipFile(p, "w") as z:
            z.writestr("readme.txt", WORDS)
    for suffix in ("html", "md", "zip"):
        case(f"zip-as-{suffix}", f"book.{suffix}", plain_zip, 1, "-", "-")
    fb2 = fb2_text(f"<section><p>{WORDS}</p><p>Вторая строка книги.</p></section>",
                   "<?xml version='1.0' encoding='UTF-16'?>")
    case("fb2-utf16be", "book.fb2", fb2.encode("utf-16-be"), 0)
    case("fb2-utf16le", "book.fb2", fb2.encode("utf-16-le"), 0)
    case("fb2-utf16be-as-txt", "book.txt", fb2.encode("utf-16-be"), 0)
    case("spine-dotdot", "book.epub",
         lambda p: epub(p, {"c.xhtml": small}, ["c.xhtml"],
                        manifest_extra="<item id='out' href='../../outside.xhtml' media-type='application/xhtml+xml'/>",
                        spine_extra="<itemref idref='out'/>"), 1, "leaves the book", "-")

    with open(os.path.join(root, "cases.tsv"), "w") as f:
        for row in cases:
            f.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
