#!/usr/bin/env python3
"""Makes the books the whole-book page tests read, into OUTDIR: made here
with pandoc, Pillow and zip, nothing downloaded.

    make_books.py OUTDIR FONT.otf

chapters.epub   pandoc: a 1200 x 1600 cover, three chapters (three spine
                documents), a wide table, a <pre> block of 120 characters a line
spine.epub      a JPEG and an SVG spine item between two chapters
fallback.epub   foreign spine items: one with a fallback chain to a PNG,
                one to XHTML, one with none (left out)
fixed.epub      fixed layout, three pages at a 600 x 800 viewport
notes.fb2       a table with spans, a 2000 x 300 picture, notes, the title
                in the body too, a heading near a page's end
style*.epub     justified, indented (p + p) paragraphs, small caps, an
                embedded OpenType font (style-nofont: without it,
                style-obfuscated: IDPF-obfuscated, style-adobe: Adobe's),
                @media (max-width: 600px), body { padding: 50px };
                style-serif and style-sans ask for the generic families
wrapped.txt     a Gutenberg-style text wrapped at 70 columns
poem.txt        a poem
table8.epub     pandoc: a pipe table of 8 columns ("Column number 0" headers,
table8.html     "cell00 value" cells); the HTML standalone (pandoc -s)
table3.epub     the same of 3 columns
footnotes.epub  pandoc, from Markdown with footnotes [^1] in two chapters
footnotes.html  the same as pandoc's standalone HTML
aside.epub      EPUB 3 by hand: <aside epub:type="footnote"> between the
                paragraphs that link to them
inline-svg.epub inline <svg> drawings in XHTML: 200 x 100 by width and
                height, one by its viewBox alone (120 x 60), one showing a
                picture of the book through <image>
fit-KIND-WxH.*  a W x H picture that is a page of its own, text after it:
                KIND cover (EPUB cover-image), coverpage (FB2) or spine
                (a spine item between two chapters)
"""
import hashlib
import io
import os
import subprocess
import sys
import textwrap
import uuid
import zipfile

from PIL import Image, ImageDraw

out, font_path = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)

WORDS = ("the whale was seen far out upon the grey water and every man on deck "
         "turned to look at it while the wind rose and the sails filled").split()


def prose(seed, words):
    return " ".join(WORDS[(seed * 7 + i * 3) % len(WORDS)] for i in range(words)).capitalize() + "."


def picture(size, fill, frame=(0, 160, 0), form="PNG"):
    image = Image.new("RGB", size, fill)
    draw = ImageDraw.Draw(image)
    t = max(2, min(size) // 20)
    draw.rectangle([0, 0, size[0] - 1, size[1] - 1], outline=frame, width=t)
    data = io.BytesIO()
    image.save(data, form)
    return data.getvalue()


def epub(path, files, opf_manifest, opf_spine, metadata="", spine_attrs="", extra_meta_inf=None):
    """files: {name under OEBPS/: bytes}."""
    opf = f"""<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="uid">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
<dc:identifier id="uid">urn:uuid:12345678-9abc-def0-1234-56789abcdef0</dc:identifier>
<dc:title>Test book</dc:title><dc:language>en</dc:language>{metadata}
</metadata>
<manifest>{opf_manifest}</manifest>
<spine{spine_attrs}>{opf_spine}</spine>
</package>"""
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip")
        z.writestr("META-INF/container.xml", """<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>""")
        for name, data in (extra_meta_inf or {}).items():
            z.writestr("META-INF/" + name, data)
        z.writestr("OEBPS/content.opf", opf)
        for name, data in files.items():
            z.writestr("OEBPS/" + name, data)


def xhtml(body, head=""):
    return f"""<?xml version="1.0" encoding="utf-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">
<head><title>x</title>{head}</head><body>{body}</body></html>"""


# ---- chapters.epub, through pandoc ----------------------------------------
with open(os.path.join(out, "cover.png"), "wb") as f:
    f.write(picture((1200, 1600), (204, 0, 204)))
md = ["---", "title: Three Chapters", "author: A. Writer", "lang: en", "---", ""]
for c in range(1, 4):
    md += [f"# Chapter {c}", ""]
    md += [prose(c * 10 + k, 60) + "\n" for k in range(6)]
    if c == 2:
        md += ["| " + " | ".join(f"Column{i}" for i in range(12)) + " |",
               "|" + "---|" * 12]
        for r in range(4):
            md.append("| " + " | ".join(f"cell{r}{i}wide" for i in range(12)) + " |")
        md.append("")
        md += ["```"] + [("%03d " % n) + "x" * 116 for n in range(8)] + ["```", ""]
with open(os.path.join(out, "chapters.md"), "w") as f:
    f.write("\n".join(md))
subprocess.run(["pandoc", os.path.join(out, "chapters.md"), "-o", os.path.join(out, "chapters.epub"),
                "--epub-cover-image=" + os.path.join(out, "cover.png"), "--epub-chapter-level=1"], check=True)

# ---- spine.epub: pictures in the spine -------------------------------------
svg = b"""<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" width="300" height="400" viewBox="0 0 300 400">
<rect x="8" y="8" width="284" height="384" fill="#ffcc00" stroke="#00a000" stroke-width="16"/>
<circle cx="150" cy="200" r="100" fill="#cc00cc"/>
</svg>"""
files = {"c1.xhtml": xhtml("<h1>Before</h1><p>%s</p>" % prose(1, 40)).encode(),
         "p1.jpg": picture((800, 1000), (0, 102, 255), form="JPEG"),
         "p2.svg": svg,
         "c2.xhtml": xhtml("<h1>After</h1><p>%s</p>" % prose(2, 40)).encode()}
epub(os.path.join(out, "spine.epub"), files,
     '<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/>'
     '<item id="p1" href="p1.jpg" media-type="image/jpeg"/>'
     '<item id="p2" href="p2.svg" media-type="image/svg+xml"/>'
     '<item id="c2" href="c2.xhtml" media-type="application/xhtml+xml"/>',
     '<itemref idref="c1"/><itemref idref="p1"/><itemref idref="p2"/><itemref idref="c2"/>')

# ---- fallback.epub ---------------------------------------------------------
files = {"c1.xhtml": xhtml("<h1>First</h1><p>%s</p>" % prose(3, 30)).encode(),
         "foreign1.xyz": b"\x00\x01 not anything the program shows " * 50,
         "shown.png": picture((600, 800), (0, 102, 255)),
         "foreign2.xyz": b"\x00\x02 foreign bytes " * 50,
         "foreign3.xyz": b"\x00\x03 foreign bytes " * 50,
         "fb.xhtml": xhtml("<h1>Fallback text</h1><p>%s</p>" % prose(4, 30)).encode(),
         "lost.xyz": b"\x00\x04 never shown " * 50}
epub(os.path.join(out, "fallback.epub"), files,
     '<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/>'
     '<item id="f1" href="foreign1.xyz" media-type="application/x-foreign" fallback="f2"/>'
     '<item id="f2" href="foreign2.xyz" media-type="application/x-other" fallback="png"/>'
     '<item id="png" href="shown.png" media-type="image/png"/>'
     '<item id="f3" href="foreign3.xyz" media-type="application/x-foreign" fallback="fb"/>'
     '<item id="fb" href="fb.xhtml" media-type="application/xhtml+xml"/>'
     '<item id="lost" href="lost.xyz" media-type="application/x-foreign"/>',
     '<itemref idref="c1"/><itemref idref="f1"/><itemref idref="f3"/><itemref idref="lost"/>')

# ---- fixed.epub: three drawn pages -----------------------------------------
files = {}
manifest = spine = ""
for n in range(1, 4):
    files[f"art{n}.png"] = picture((600, 500), [(204, 0, 204), (0, 102, 255), (0, 204, 0)][n - 1])
    files[f"page{n}.xhtml"] = xhtml(
        f'<div><img src="art{n}.png" width="600" height="500"/></div>'
        f'<p style="font-size:40px">Page {n} of the drawn book</p>',
        '<meta name="viewport" content="width=600, height=800"/>').encode()
    manifest += (f'<item id="a{n}" href="art{n}.png" media-type="image/png"/>'
                 f'<item id="p{n}" href="page{n}.xhtml" media-type="application/xhtml+xml"/>')
    spine += f'<itemref idref="p{n}"/>'
epub(os.path.join(out, "fixed.epub"), files, manifest, spine,
     metadata='<meta property="rendition:layout">pre-paginated</meta>')

# ---- style*.epub -----------------------------------------------------------
font = open(font_path, "rb").read()
UID = "urn:uuid:12345678-9abc-def0-1234-56789abcdef0"


def obfuscated_idpf(data):
    key = hashlib.sha1("".join(UID.split()).encode()).digest()
    head = bytes(b ^ key[i % 20] for i, b in enumerate(data[:1040]))
    return head + data[1040:]


def obfuscated_adobe(data):
    key = uuid.UUID(UID[9:]).bytes
    head = bytes(b ^ key[i % 16] for i, b in enumerate(data[:1024]))
    return head + data[1024:]


def style_book(name, family="'BookFace', sans-serif", font_bytes=font, algorithm=None):
    css = f"""
@font-face {{ font-family: 'BookFace'; src: url(fonts/face.otf); }}
body {{ padding: 50px; margin: 0 }}
p {{ text-align: justify; margin: 0; font-family: {family} }}
p + p {{ text-indent: 2em }}
.caps {{ font-variant: small-caps }}
@media (max-width: 600px) {{ .media {{ color: #cc0000 }} }}
"""
    body = "<h1>Styled</h1>" + "".join(f"<p>{prose(k, 70)}</p>" for k in range(12))
    body += '<p class="caps">Small capitals here</p><p class="media">Coloured by the media rule at a small page</p>'
    files = {"style.css": css.encode(),
             "c1.xhtml": xhtml(body, '<link rel="stylesheet" type="text/css" href="style.css"/>').encode()}
    manifest = ('<item id="css" href="style.css" media-type="text/css"/>'
                '<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/>')
    meta_inf = None
    if font_bytes is not None:
        files["fonts/face.otf"] = font_bytes
        manifest += '<item id="font" href="fonts/face.otf" media-type="font/otf"/>'
    if algorithm:
        meta_inf = {"encryption.xml": f"""<?xml version="1.0"?>
<encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container" xmlns:enc="http://www.w3.org/2001/04/xmlenc#">
<enc:EncryptedData><enc:EncryptionMethod Algorithm="{algorithm}"/>
<enc:CipherData><enc:CipherReference URI="OEBPS/fonts/face.otf"/></enc:CipherData></enc:EncryptedData>
</encryption>"""}
    epub(os.path.join(out, name), files, manifest, '<itemref idref="c1"/>', extra_meta_inf=meta_inf)


style_book("style.epub")
style_book("style-nofont.epub", font_bytes=None)
style_book("style-obfuscated.epub", font_bytes=obfuscated_idpf(font), algorithm="http://www.idpf.org/2008/embedding")
style_book("style-adobe.epub", font_bytes=obfuscated_adobe(font), algorithm="http://ns.adobe.com/pdf/enc#RC")
style_book("style-serif.epub", family="serif", font_bytes=None)
style_book("style-sans.epub", family="sans-serif", font_bytes=None)

# ---- notes.fb2 -------------------------------------------------------------
import base64
wide = base64.b64encode(picture((2000, 300), (0, 102, 255))).decode()
sections = []
for c in range(1, 4):
    paragraphs = "".join(f"<p>{prose(c * 5 + k, 45)}"
                         + (f'<a l:href="#n{c}" type="note">[{c}]</a>' if k == 1 else "") + "</p>"
                         for k in range(7))
    extra = ""
    if c == 1:
        extra = ('<table><tr><th>Name</th><th colspan="2">Both</th></tr>'
                 '<tr><td>one</td><td>two</td><td>three</td></tr>'
                 '<tr><td rowspan="2">tall</td><td>four</td><td>five</td></tr>'
                 '<tr><td>six</td><td>seven</td></tr></table>'
                 '<image l:href="#wide"/>')
    if c == 2:
        extra = "<section><title><p>A heading near the end</p></title>" + "".join(
            f"<p>{prose(k, 30)}</p>" for k in range(5)) + "</section>"
    sections.append(f'<section><title><p>Chapter {c}</p></title>{paragraphs}{extra}</section>')
notes = "".join(f'<section id="n{c}"><title><p>{c}</p></title><p>Note number {c} says more.</p></section>'
                for c in range(1, 4))
fb2 = f"""<?xml version="1.0" encoding="utf-8"?>
<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0" xmlns:l="http://www.w3.org/1999/xlink">
<description><title-info><author><first-name>Ann</first-name><last-name>Author</last-name></author>
<book-title>Notes And Tables</book-title><lang>en</lang></title-info></description>
<body><title><p>Ann Author</p><p>Notes And Tables</p></title>{''.join(sections)}</body>
<body name="notes"><title><p>Notes</p></title>{notes}</body>
<binary id="wide" content-type="image/png">{wide}</binary>
</FictionBook>"""
with open(os.path.join(out, "notes.fb2"), "w") as f:
    f.write(fb2)

# ---- wrapped.txt and poem.txt ----------------------------------------------
paragraphs = []
for k in range(40):
    paragraphs.append("\n".join(textwrap.wrap(prose(k, 80 + k % 5 * 10), 70)))
with open(os.path.join(out, "wrapped.txt"), "w") as f:
    f.write("THE WRAPPED BOOK\n\nCHAPTER I\n\n" + "\n\n".join(paragraphs) + "\n")
poem = []
for s in range(8):
    poem += ["The sea is wide,", "the night is long,", "and every tide", "returns a song.",
             "We wait for day", "beside the shore", "and hear it say", "nevermore.", ""]
with open(os.path.join(out, "poem.txt"), "w") as f:
    f.write("A POEM\n\n" + "\n".join(poem))

# ---- fit-*: a full-page picture of each aspect, then text ------------------
for w, h in [(600, 900), (1200, 1600), (2000, 300), (300, 2000), (800, 800), (240, 320)]:
    art = picture((w, h), (204, 0, 204))
    after = xhtml("<h1>After</h1><p>%s</p>" % prose(5, 30)).encode()
    epub(os.path.join(out, f"fit-cover-{w}x{h}.epub"), {"cover.png": art, "c1.xhtml": after},
         '<item id="cov" href="cover.png" media-type="image/png" properties="cover-image"/>'
         '<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/>', '<itemref idref="c1"/>')
    epub(os.path.join(out, f"fit-spine-{w}x{h}.epub"),
         {"c1.xhtml": xhtml("<h1>Before</h1><p>%s</p>" % prose(6, 30)).encode(), "art.png": art, "c2.xhtml": after},
         '<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/>'
         '<item id="art" href="art.png" media-type="image/png"/>'
         '<item id="c2" href="c2.xhtml" media-type="application/xhtml+xml"/>',
         '<itemref idref="c1"/><itemref idref="art"/><itemref idref="c2"/>')
    with open(os.path.join(out, f"fit-coverpage-{w}x{h}.fb2"), "w") as f:
        f.write(f"""<?xml version="1.0" encoding="utf-8"?>
<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0" xmlns:l="http://www.w3.org/1999/xlink">
<description><title-info><book-title>Cover</book-title><coverpage><image l:href="#c"/></coverpage>
<lang>en</lang></title-info></description>
<body><section><title><p>After</p></title><p>{prose(5, 30)}</p></section></body>
<binary id="c" content-type="image/png">{base64.b64encode(art).decode()}</binary>
</FictionBook>""")

# ---- table*: pandoc's pipe tables ------------------------------------------
for columns in (8, 3):
    rows = ["| " + " | ".join(f"Column number {i}" for i in range(columns)) + " |", "|" + "---|" * columns]
    rows += ["| " + " | ".join(f"cell{r}{i} value" for i in range(columns)) + " |" for r in range(3)]
    source = os.path.join(out, f"table{columns}.md")
    with open(source, "w") as f:
        f.write("---\ntitle: Table Book\nlang: en\n---\n\n# Tables\n\nSome text before the table.\n\n"
                + "\n".join(rows) + "\n\nSome text after.\n")
    subprocess.run(["pandoc", source, "-o", os.path.join(out, f"table{columns}.epub")], check=True)
    subprocess.run(["pandoc", "-s", source, "-o", os.path.join(out, f"table{columns}.html")], check=True)

# ---- footnotes and asides --------------------------------------------------
source = os.path.join(out, "footnotes.md")
with open(source, "w") as f:
    f.write("---\ntitle: Notes Book\nlang: en\n---\n\n# Chapter One\n\n"
            "A sentence with a note.[^1] Another with a second.[^2]\n\n# Chapter Two\n\n"
            "Text of the second chapter with its note.[^3]\n\n"
            "[^1]: The first note says this.\n[^2]: The second note says that.\n"
            "[^3]: The third note belongs to chapter two.\n")
subprocess.run(["pandoc", source, "-o", os.path.join(out, "footnotes.epub"), "--epub-chapter-level=1"], check=True)
subprocess.run(["pandoc", "-s", source, "-o", os.path.join(out, "footnotes.html")], check=True)
files = {}
for c in (1, 2):
    files[f"c{c}.xhtml"] = xhtml(
        f"<h1>Chapter {'One' if c == 1 else 'Two'}</h1>"
        f'<p>The paragraph with a note<a epub:type="noteref" href="#n{c}">{c}</a> here.</p>'
        f'<aside epub:type="footnote" id="n{c}"><p>The aside note {c} says this.</p></aside>'
        f"<p>{prose(c, 40)} The paragraph after the aside {c}.</p>").encode()
epub(os.path.join(out, "aside.epub"), files,
     '<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/>'
     '<item id="c2" href="c2.xhtml" media-type="application/xhtml+xml"/>',
     '<itemref idref="c1"/><itemref idref="c2"/>')

# ---- inline-svg.epub -------------------------------------------------------
body = ("<h1>Drawings</h1><p>Before the drawing.</p>"
        '<p><svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 400 200">'
        '<rect x="0" y="0" width="400" height="200" fill="#cc00cc"/></svg></p>'
        "<p>Between the drawings.</p>"
        '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 120 60">'
        '<rect width="120" height="60" fill="#ffcc00"/>'
        '<image x="30" y="10" width="60" height="40" xlink:href="blue.png"/></svg>'
        "<p>After the drawings.</p>")
epub(os.path.join(out, "inline-svg.epub"),
     {"c1.xhtml": xhtml(body).encode(), "blue.png": picture((60, 40), (0, 102, 255))},
     '<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml" properties="svg"/>'
     '<item id="blue" href="blue.png" media-type="image/png"/>', '<itemref idref="c1"/>')
