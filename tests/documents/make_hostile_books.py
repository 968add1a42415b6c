#!/usr/bin/env python3
"""Hostile books, made here: each reference case as an EPUB, an FB2, an HTML
and a Markdown book, and the nesting, size and count cases.

    make_hostile_books.py FOLDER [--scale full|test]

Writes FOLDER/book/ (one sub-folder per case, the book inside it, so that
"outside the book" is everything but that sub-folder), FOLDER/outside/ (the
files every reference points at: a picture, a stylesheet, a FIFO) and
FOLDER/cases.tsv: name, book path, size class (reference, nesting, size), and
the paths that must never be opened, separated by '|' (a bare name is one in
the book's own folder: a symbolic link out of it).
"""
import base64, io, os, struct, sys, zipfile, zlib


def png(width, height, rgb=(200, 30, 30)):
    raw = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def png_header_only(width, height):
    """A PNG whose header declares a huge picture: its pixels are never there."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\0" * 1000)) + chunk(b"IEND", b""))


def epub(path, chapters, css=None, extra=()):
    """chapters: list of XHTML strings (whole documents)."""
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", compress_type=zipfile.ZIP_STORED)
        z.writestr("META-INF/container.xml",
                   "<?xml version='1.0'?><container version='1.0' xmlns='urn:oasis:names:tc:opendocument:xmlns:container'>"
                   "<rootfiles><rootfile full-path='OEBPS/content.opf' media-type='application/oebps-package+xml'/>"
                   "</rootfiles></container>")
        items = "".join(f"<item id='c{i}' href='c{i}.xhtml' media-type='application/xhtml+xml'/>" for i in range(len(chapters)))
        if css is not None:
            items += "<item id='css' href='style.css' media-type='text/css'/>"
            z.writestr("OEBPS/style.css", css)
        for name, data in extra:
            z.writestr("OEBPS/" + name, data)
        spine = "".join(f"<itemref idref='c{i}'/>" for i in range(len(chapters)))
        z.writestr("OEBPS/content.opf",
                   "<?xml version='1.0'?><package xmlns='http://www.idpf.org/2007/opf' version='3.0' unique-identifier='id'>"
                   "<metadata xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:identifier id='id'>x</dc:identifier>"
                   "<dc:title>Hostile</dc:title><dc:language>en</dc:language></metadata>"
                   f"<manifest>{items}</manifest><spine>{spine}</spine></package>")
        for i, chapter in enumerate(chapters):
            z.writestr(f"OEBPS/c{i}.xhtml", chapter)


def xhtml(body, head=""):
    return ("<?xml version='1.0' encoding='utf-8'?>\n<html xmlns='http://www.w3.org/1999/xhtml'>"
            f"<head><title>t</title>{head}</head><body>{body}</body></html>")


def fb2(body, binaries="", description=""):
    return ("<?xml version='1.0' encoding='utf-8'?>\n<FictionBook xmlns='http://www.gribuser.ru/xml/fictionbook/2.0' "
            "xmlns:l='http://www.w3.org/1999/xlink'><description><title-info><book-title>Hostile</book-title>"
            f"</title-info>{description}</description><body>{body}</body>{binaries}</FictionBook>")


def write_book(root, name, book_name, data, setup=None):
    """ROOT/book/NAME/BOOK_NAME from the bytes or text, or written by the
    function given the path; then setup(folder) for what lies beside it.
    Returns the book's path."""
    folder = os.path.join(root, "book", name)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, book_name)
    if callable(data):
        data(path)
    else:
        with open(path, "wb") as f:
            f.write(data.encode() if isinstance(data, str) else data)
    if setup:
        setup(folder)
    return path


def main():
    root = os.path.abspath(sys.argv[1])
    scale = sys.argv[sys.argv.index("--scale") + 1] if "--scale" in sys.argv else "full"
    full = scale == "full"
    outside = os.path.join(root, "outside")
    os.makedirs(outside, exist_ok=True)
    secret_png = os.path.join(outside, "secret.png")
    secret_css = os.path.join(outside, "secret.css")
    fifo = os.path.join(outside, "fifo")
    with open(secret_png, "wb") as f:
        f.write(png(40, 30))
    with open(secret_css, "w") as f:
        f.write("p { color: red }\n")
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    cases = []

    def case(name, size_class, book_name, data, forbidden, setup=None):
        path = write_book(root, name, book_name, data, setup)
        cases.append((name, path, size_class, "|".join(forbidden)))

    words = "Hostile words stay on the page."
    # ---- references: each target through each way of naming it ----------------
    targets = {
        "absolute": (secret_png, secret_css, [secret_png, secret_css]),
        "file-url": ("file://" + secret_png, "file://" + secret_css, [secret_png, secret_css]),
        "dotdot": ("../../outside/secret.png", "../../outside/secret.css", [secret_png, secret_css]),
        "device": ("/dev/zero", "/dev/zero", ["/dev/zero"]),
        "fifo": (fifo, fifo, [fifo]),
        "symlink": ("link.png", "link.css", [secret_png, secret_css, "link.png", "link.css"]),
        "http": ("http://127.0.0.1:9/x.png", "http://127.0.0.1:9/x.css", []),
    }

    def links(folder):
        for name, target in (("link.png", secret_png), ("link.css", secret_css)):
            if not os.path.lexists(os.path.join(folder, name)):
                os.symlink(target, os.path.join(folder, name))

    for how, (picture, sheet, forbidden) in targets.items():
        setup = links if how == "symlink" else None
        refs = {
            "img": f"<p>{words}<img src='{picture}'/></p>",
            "background-image": f"<p style=\"background-image: url('{picture}')\">{words}</p>"
                                f"<table style=\"background-image: url('{picture}')\"><tr><td>{words}</td></tr></table>",
            "background-attr": f"<table background='{picture}'><tr><td background='{picture}'>{words}</td></tr></table>",
            "import": None,
            "link": None,
        }
        for ref, body in refs.items():
            head = ""
            if ref == "import":
                head, body = f"<style>@import url('{sheet}'); @import '{sheet}'; p {{ color: blue }}</style>", f"<p>{words}</p>"
            elif ref == "link":
                head, body = f"<link rel='stylesheet' href='{sheet}'/>", f"<p>{words}</p>"
            name = f"{ref}-{how}"
            case(name + ".html", "reference", "book.html", f"<!DOCTYPE html><html><head>{head}</head><body>{body}</body></html>",
                 forbidden, setup)
            case(name + ".md", "reference", "book.md", f"# Title\n\n{words}\n\n{head}\n\n{body}\n\n![pic]({picture})\n", forbidden, setup)
            # Inside the archive the same names point at entries, or nowhere.
            css = f"@import url('{sheet}');\np {{ background-image: url('{picture}') }}\n"
            case(name + ".epub", "reference", "book.epub",
                 lambda p, h=head, b=body: epub(p, [xhtml(b, h + "<link rel='stylesheet' href='style.css'/>")], css=css),
                 forbidden, setup)
            case(name + ".fb2", "reference", "book.fb2",
                 fb2(f"<section><p>{words}</p><image l:href='{picture}'/><p><image l:href='{picture}'/></p></section>",
                     description=f"<stylesheet type='text/css'>{css}</stylesheet>"),
                 forbidden, setup)

    # ---- nesting ------------------------------------------------------------------
    deep = 10000
    # HTML inside Markdown is read by Qt's own HTML reader first, in time
    # growing with depth times size: the test's copy is shallower.
    md_deep = deep if full else 2000
    for levels in (20, deep):
        tables = "<table><tr><td>" * levels + words + "</td></tr></table>" * levels
        case(f"tables-{levels}.html", "nesting", "book.html", f"<html><body>{tables}</body></html>", [])
        case(f"tables-{levels}.epub", "nesting", "book.epub", lambda p, t=tables: epub(p, [xhtml(t)]), [])
        levels = min(levels, md_deep)
        tables = "<table><tr><td>" * levels + words + "</td></tr></table>" * levels
        case(f"tables-{levels}.md", "nesting", "book.md", f"# Tables\n\n{tables}\n", [])
    for element in ("div", "blockquote", "span", "ul"):
        inner = "li" if element == "ul" else None
        opened = (f"<{element}><{inner}>" if inner else f"<{element}>") * deep
        closed = (f"</{inner}></{element}>" if inner else f"</{element}>") * deep
        html = f"<html><body>{opened}{words}{closed}<p>After.</p></body></html>"
        case(f"{element}-{deep}.html", "nesting", "book.html", html, [])
        case(f"{element}-{deep}.epub", "nesting", "book.epub",
             lambda p, b=opened + words + closed: epub(p, [xhtml(b + "<p>After.</p>")]), [])
    case(f"quotes-{deep}.md", "nesting", "book.md", "> " * deep + words + "\n\nAfter.\n", [])
    list_deep = deep if full else 1000  # its indentation grows as the square of the depth
    case(f"lists-{list_deep}.md", "nesting", "book.md",
         "".join("  " * i + "- item\n" for i in range(list_deep)) + "\nAfter.\n", [])
    for element in ("section", "cite", "epigraph"):
        case(f"{element}-{deep}.fb2", "nesting", "book.fb2",
             fb2(f"<{element}>" * deep + f"<p>{words}</p>" + f"</{element}>" * deep + "<section><p>After.</p></section>"), [])
    case(f"emphasis-{deep}.fb2", "nesting", "book.fb2",
         fb2("<section><p>" + "<emphasis>" * deep + words + "</emphasis>" * deep + "</p></section>"), [])

    # ---- size and count -------------------------------------------------------------
    rows = 100000 if full else 5000
    paragraphs = 1000000 if full else 50000
    token = 10000000 if full else 500000
    attributes = 40000
    styles = 400
    binary_mb = 50 if full else 5
    md_table = "| a | b |\n|---|---|\n" + "".join(f"| r{i} | v{i} |\n" for i in range(rows))
    case(f"table-{rows}-rows.md", "size", "book.md", md_table, [])
    html_table = "<table>" + "".join(f"<tr><td>r{i}</td><td>v{i}</td></tr>" for i in range(rows)) + "</table>"
    case(f"table-{rows}-rows.html", "size", "book.html", f"<html><body>{html_table}</body></html>", [])
    case(f"table-{rows}-rows.fb2", "size", "book.fb2",
         fb2("<section><table>" + "".join(f"<tr><td>r{i}</td><td>v{i}</td></tr>" for i in range(rows)) + "</table></section>"), [])
    case(f"paragraphs-{paragraphs}.html", "size", "book.html", "<html><body>" + "<p>a</p>" * paragraphs + "</body></html>", [])
    case(f"paragraphs-{paragraphs}.md", "size", "book.md", "a\n\n" * paragraphs, [])
    case(f"paragraphs-{paragraphs}.fb2", "size", "book.fb2", fb2("<section>" + "<p>a</p>" * paragraphs + "</section>"), [])
    case(f"paragraphs-{paragraphs}.epub", "size", "book.epub",
         lambda p: epub(p, [xhtml("<p>a</p>" * (paragraphs // 10)) for _ in range(10)]), [])
    case(f"token-{token}.html", "size", "book.html", "<html><body><p>" + "x" * token + "</p></body></html>", [])
    attrs = " ".join(f"a{i}='v'" for i in range(attributes))
    case(f"attributes-{attributes}.fb2", "size", "book.fb2", fb2(f"<section><p {attrs}>{words}</p></section>"), [])
    case(f"attributes-{attributes}.html", "size", "book.html", f"<html><body><p {attrs}>{words}</p></body></html>", [])
    style_blocks = "".join(f"<style>.c{i} {{ color: #{i % 256:02x}0000; margin-left: {i % 7}px }} p.c{i} + p {{ text-indent: 1em }}</style>"
                           for i in range(styles))
    styled_body = "".join(f"<p class='c{i % styles}'>{words}</p>" for i in range(2000))
    case(f"styles-{styles}.html", "size", "book.html", f"<html><head>{style_blocks}</head><body>{styled_body}</body></html>", [])
    case(f"styles-{styles}.epub", "size", "book.epub", lambda p: epub(p, [xhtml(styled_body, style_blocks)]), [])
    picture = png(300, 200)
    filler = base64.b64encode(picture).decode()
    big = base64.b64encode(os.urandom(binary_mb * 750000)).decode()
    case(f"binary-{binary_mb}mb.fb2", "size", "book.fb2",
         fb2(f"<section><p>{words}</p><image l:href='#big'/><image l:href='#pic'/></section>",
             f"<binary id='big' content-type='image/png'>{big}</binary><binary id='pic' content-type='image/png'>{filler}</binary>"), [])
    huge = png_header_only(60000, 60000)
    case("picture-3600mp.html", "size", "book.html", f"<html><body><p>{words}<img src='huge.png'/></p></body></html>", [],
         lambda folder: open(os.path.join(folder, "huge.png"), "wb").write(huge))
    case("picture-3600mp.epub", "size", "book.epub",
         lambda p: epub(p, [xhtml(f"<p>{words}<img src='huge.png'/></p>")], extra=[("huge.png", huge)]), [])
    case("picture-3600mp.fb2", "size", "book.fb2",
         fb2(f"<section><p>{words}</p><image l:href='#huge'/></section>",
             f"<binary id='huge' content-type='image/png'>{base64.b64encode(huge).decode()}</binary>"), [])
    case("picture-3600mp.md", "size", "book.md", f"{words}\n\n![huge](huge.png)\n", [],
         lambda folder: open(os.path.join(folder, "huge.png"), "wb").write(huge))

    with open(os.path.join(root, "cases.tsv"), "w") as f:
        for row in cases:
            f.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
