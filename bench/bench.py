"""Runs every benchmark against its peer in the same run and prints one table.

Each row is a ratio "ours / peer" (above 1: Pagelux is faster), from medians
of interleaved runs: Google Benchmark's random interleaving for the
in-process rows, alternating whole processes (A B B A ...) for the rest.
Called by ./bench.sh with the release build folder.
Usage: bench.py BUILD_DIR [ROUNDS]
"""
import collections
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"  # the one with Pillow
INPUTS = ["text", "photo1920", "random8", "random1", "photo4096"]


def gif_bench(build, pattern, repetitions, program="gif_bench", first=()):
    """Items per second of every repetition, by benchmark name."""
    out = subprocess.run(
        [os.path.join(build, "bench", program)] + list(first) + [
            "--benchmark_filter=" + pattern, "--benchmark_repetitions=%d" % repetitions,
            "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.2", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    rates = collections.defaultdict(list)
    for row in json.loads(out)["benchmarks"]:
        if row.get("run_type") == "iteration":
            rates[row["run_name"].removesuffix("/real_time")].append(row["items_per_second"])
    return rates


def timed(command, env=None):
    """Wall seconds, peak resident megabytes and standard output of one process.

    The peak comes from GNU time, which runs the command from its own small
    process: the resident peak that the kernel reports to this script would
    start at this script's own size, inherited by the child before exec."""
    peak_file = os.path.join(os.environ.get("TMPDIR", "/tmp"), "pagelux-bench-peak-%d" % os.getpid())
    start = time.perf_counter()
    result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file] + command, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=env)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        raise RuntimeError("%s failed with %d" % (command[0], result.returncode))
    with open(peak_file) as f:
        peak_kb = int(f.read().split()[-1])
    os.unlink(peak_file)
    return seconds, peak_kb / 1024.0, result.stdout.decode("utf-8", "replace")


def alternate(rounds, first, second):
    """Runs the two callables in turn, A B then B A, and returns both lists."""
    a, b = [], []
    for r in range(rounds):
        if r % 2 == 0:
            a.append(first())
            b.append(second())
        else:
            b.append(second())
            a.append(first())
    return a, b


def median(values):
    return statistics.median(values)


class Table:
    def __init__(self):
        self.rows = []

    def add(self, what, case, ours, peer, ratio):
        self.rows.append((what, case, ours, peer, "%.2f" % ratio))

    def print(self):
        header = ("what", "input", "ours", "peer", "ours / peer")
        print("| " + " | ".join(header) + " |")
        print("|" + "|".join("---" for _ in header) + "|")
        for row in self.rows:
            print("| " + " | ".join(row) + " |")


def encoder_rows(table, build, rounds):
    rates = gif_bench(build, "^(LZW|RLE|memcpy)/", rounds)
    names = sorted({name.split("/")[1] for name in rates}, key=lambda n: [
        "text 240x320", "photo 1920x1080", "random 8-bit 1024x1024", "random 1-bit 1024x1024",
        "photo 4096x4096"].index(n))
    giflib = ("LZW", "giflib")
    rows = (("LZW", "ours", "LZW encoder, in-process", giflib, "giflib EGifPutLine"),
            ("RLE", "ours", "run-length encoder, in-process", giflib, "giflib EGifPutLine (LZW)"),
            ("RLE", "one thread", "run-length encoder on one thread", giflib, "giflib EGifPutLine (LZW)"),
            ("memcpy", "memcpy", "memcpy of the same bytes (the ceiling)", giflib, "giflib EGifPutLine"),
            ("RLE", "giflib between", "run-length encoder, a giflib encode between frames", ("RLE", "ours"),
             "ours back to back"),
            ("LZW", "giflib between", "LZW encoder, a giflib encode between frames", ("LZW", "ours"),
             "ours back to back"))
    for group, who, what, (peer_group, peer_who), peer_name in rows:
        for name in names:
            ours = median(rates["%s/%s/%s" % (group, name, who)])
            peer = median(rates["%s/%s/%s" % (peer_group, name, peer_who)])
            table.add(what, name, "%.0f Mpx/s" % (ours / 1e6), "%.0f Mpx/s (%s)" % (peer / 1e6, peer_name),
                      ours / peer)


def has_pillow():
    return subprocess.run([PYTHON, "-c", "import PIL"], capture_output=True).returncode == 0


def reduction_rows(table, build, inputs, rounds):
    """The cube reductions and the optimized palettes, in-process on both sides."""
    ours = collections.defaultdict(list)
    peer = collections.defaultdict(list)
    photos = [os.path.join(inputs, name + ".bmp") for name in ("photo1920", "photo4096")]

    def run_ours():
        for name, values in gif_bench(build, "^(reduce|save)/", 1).items():
            ours[name.split("/")[1]].extend(values)

    def run_peer():
        out = subprocess.run([PYTHON, os.path.join(HERE, "pillow_quantize.py")] + photos,
                             check=True, capture_output=True, text=True, cwd=HERE).stdout
        for line in out.splitlines():
            name, size, rate = line.split()
            peer[name + " " + size].append(float(rate) * 1e6)
        out = subprocess.run([PYTHON, os.path.join(HERE, "pillow_save.py"), photos[-1]],
                             check=True, capture_output=True, text=True, cwd=HERE).stdout
        size, rate = out.split()
        peer["save " + size].append(float(rate) * 1e6)

    alternate(rounds, run_ours, run_peer)
    for name, peer_name, label, case in (
            ("cube 1920x1080", "cube 1920x1080", "reduction to the cube, no dither", "photo 1920x1080 (32-bit)"),
            ("cube 4096x4096", "cube 4096x4096", "reduction to the cube, no dither", "photo 4096x4096 (32-bit)"),
            ("floyd-steinberg 4096x4096", "floyd-steinberg 4096x4096", "reduction to the cube, Floyd-Steinberg",
             "photo 4096x4096 (32-bit)")):
        o, p = median(ours[name]), median(peer[peer_name])
        table.add(label + ", in-process", case, "%.0f Mpx/s" % (o / 1e6),
                  "%.0f Mpx/s (Pillow quantize)" % (p / 1e6), o / p)
    for name, label in (("optimized 4096x4096", "optimized palette, GIF saved in memory, in-process"),
                        ("optimized-system 4096x4096",
                         "optimized palette with system colours, GIF saved in memory, in-process")):
        o, p = median(ours[name]), median(peer["save 4096x4096"])
        table.add(label, "photo 4096x4096 (32-bit)", "%.1f Mpx/s" % (o / 1e6),
                  "%.1f Mpx/s (Pillow Image.save as GIF)" % (p / 1e6), o / p)


def optimized_cli_rows(table, build, inputs, rounds):
    """pagelux-gif with a fitted palette against Pillow loading and saving the same BMP."""
    work = os.path.join(inputs, "out")
    os.makedirs(work, exist_ok=True)
    source = os.path.join(inputs, "photo4096.bmp")
    peer_out = os.path.join(work, "photo4096.pillow.gif")
    for method in ("optimized", "optimized-system"):
        ours_out = os.path.join(work, "photo4096.%s.gif" % method)
        a, b = alternate(rounds,
                         lambda: timed([os.path.join(build, "pagelux-gif"), "--reduction", method, source, ours_out]),
                         lambda: timed([PYTHON, os.path.join(HERE, "pillow_save.py"), source, peer_out]))
        ratios = [pb[0] / pa[0] for pa, pb in zip(a, b)]
        ta, tb = median([x[0] for x in a]), median([x[0] for x in b])
        ma, mb = max(x[1] for x in a), max(x[1] for x in b)
        table.add("pagelux-gif --reduction %s, whole process" % method, "photo4096.bmp",
                  "%.0f ms, %.0f MB peak" % (ta * 1e3, ma),
                  "%.0f ms, %.0f MB peak (Pillow: open, save as GIF)" % (tb * 1e3, mb), median(ratios))


def cli_rows(table, build, inputs, rounds):
    work = os.path.join(inputs, "out")
    os.makedirs(work, exist_ok=True)
    ours_tool = os.path.join(build, "pagelux-gif")
    peer_tool = os.path.join(build, "bench", "giflib_encode")
    for name in INPUTS:
        source = os.path.join(inputs, name + ".bmp")
        a, b = alternate(rounds, lambda: timed([ours_tool, source, os.path.join(work, name + ".ours.gif")]),
                         lambda: timed([peer_tool, source, os.path.join(work, name + ".peer.gif")]))
        ratios = [pb[0] / pa[0] for pa, pb in zip(a, b)]
        ta, tb = median([x[0] for x in a]), median([x[0] for x in b])
        ma, mb = max(x[1] for x in a), max(x[1] for x in b)
        table.add("pagelux-gif, whole process", name + ".bmp", "%.1f ms, %.0f MB peak" % (ta * 1e3, ma),
                  "%.1f ms, %.0f MB peak (giflib tool)" % (tb * 1e3, mb), median(ratios))


def draw_rows(table, build, inputs, rounds):
    """A page drawn as the workers draw it, and as one thread does, against its pre-shaped glyph runs."""
    rates = gif_bench(build, "^draw/", rounds, "page_bench", [os.path.join(inputs, "book.txt")])
    shaped = median(rates["draw/preshaped"])
    for who, what in (("kept", "drawing a page, glyphs shaped once (the workers)"),
                      ("reshaped", "drawing a page, shaped again (one thread)")):
        ours = median(rates["draw/" + who])
        table.add(what, "1 MB prose, 240x320 pages (goal: 1 / 1.3 = 0.77)" if who == "kept" else
                  "1 MB prose, 240x320 pages", "%.0f us a page" % (1e6 / ours),
                  "%.0f us a page (its pre-shaped glyph runs)" % (1e6 / shaped), ours / shaped)


def page_files(folder):
    """Pages counted as the files written, whatever language the program speaks."""
    return sum(1 for name in os.listdir(folder) if name.endswith(".gif"))


def page_rows(table, build, inputs, rounds):
    program = os.path.join(build, "src", "app", "pagelux")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")

    def ours(text, jobs, *extra):
        folder = os.path.join(inputs, "pages-ours")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        seconds, peak, _ = timed([program, "--convert", text, "--folder", folder, "--series", "book",
                                  "--delay", "0", "--jobs", str(jobs)] + list(extra), env)
        return seconds, peak, page_files(folder)

    def peer(text):
        folder = os.path.join(inputs, "pages-peer")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        seconds, peak, _ = timed([PYTHON, os.path.join(HERE, "pillow_paginate.py"), text, folder])
        return seconds, peak, page_files(folder)

    def rate(runs):
        return median([x[2] / x[0] for x in runs])

    book = os.path.join(inputs, "book.txt")
    quarter = os.path.join(inputs, "book-quarter.txt")
    # One thread (the road as it was) against eight workers, then eight
    # against the Pillow paginator, each pair interleaved.
    one, eight = alternate(rounds, lambda: ours(book, 1), lambda: ours(book, 8))
    table.add("page road, 8 workers against 1", "1 MB prose, 240x320 pages",
              "%.0f pages/s (%d pages), %.0f MB peak" % (rate(eight), eight[0][2], max(x[1] for x in eight)),
              "%.0f pages/s, %.0f MB peak (--jobs 1)" % (rate(one), max(x[1] for x in one)),
              median([(x[2] / x[0]) / (y[2] / y[0]) for x, y in zip(eight, one)]))
    a, b = alternate(rounds, lambda: ours(book, 8), lambda: peer(book))
    table.add("page road, pages per second", "1 MB prose, 240x320 pages, 8 workers",
              "%.0f pages/s (%d pages), %.0f MB peak" % (rate(a), a[0][2], max(x[1] for x in a)),
              "%.0f pages/s (%d pages), %.0f MB peak (Pillow paginator)" % (rate(b), b[0][2],
                                                                          max(y[1] for y in b)),
              median([(x[2] / x[0]) / (y[2] / y[0]) for x, y in zip(a, b)]))
    # Peak memory against the page count: a quarter of the book and the
    # whole, without and with the book archive (ratio: quarter / whole, 1
    # when flat).
    for jobs in (1, 8):
        for extra in ([], ["--cbz"]):
            small, large = ours(quarter, jobs, *extra), ours(book, jobs, *extra)
            table.add("page road, peak memory", "--jobs %d%s, %d and %d pages" % (
                jobs, " --cbz" if extra else "", small[2], large[2]),
                "%.0f MB at %d pages" % (large[1], large[2]), "%.0f MB at %d pages" % (small[1], small[2]),
                small[1] / large[1])
    big = os.path.join(inputs, "book-20mb.txt")
    runs = [ours(big, 8) for _ in range(max(1, rounds // 3))]
    seconds = median([x[0] for x in runs])
    table.add("page road, 20 MB", "20 MB prose, 240x320 pages, 8 workers",
              "%.1f s (%d pages), %.0f MB peak" % (seconds, runs[0][2], max(x[1] for x in runs)),
              "15 s (the goal)", 15.0 / seconds)


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    inputs = os.path.join(build, "bench-inputs")
    if not os.path.exists(os.path.join(inputs, "book-20mb.txt")):
        os.makedirs(inputs, exist_ok=True)
        subprocess.run([os.path.join(build, "bench", "make_bench_inputs"), inputs], check=True)
    table = Table()
    encoder_rows(table, build, rounds)
    cli_rows(table, build, inputs, rounds)
    draw_rows(table, build, inputs, rounds)
    pillow = has_pillow()
    if pillow:
        reduction_rows(table, build, inputs, rounds)
        optimized_cli_rows(table, build, inputs, rounds)
        page_rows(table, build, inputs, max(3, rounds // 2))
    print("Pagelux benchmarks: %d cores (%s), %s, medians of %d interleaved rounds" % (
        os.cpu_count(), platform.processor() or platform.machine(), time.strftime("%Y-%m-%d %H:%M"), rounds))
    print()
    table.print()
    if not pillow:
        print()
        print("Pillow is not installed for %s: the reduction and page road rows were skipped." % PYTHON)


if __name__ == "__main__":
    main()
