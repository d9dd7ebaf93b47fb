#!/usr/bin/env python3
"""Runs the tools over each corpus folder and prints a table of MB/s."""
import os
import subprocess
import sys
import tempfile
import time

build, corpus, pandoc = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
rtf2xhtml = os.path.join(build, "bin", "rtf2xhtml")
bench = os.path.join(build, "bin", "converter_bench")

TOOLS = [
    ("rtf2xhtml", lambda f: [rtf2xhtml, "--set", "DocumentType=dtXHTML_10_Transitional", f]),
    ("unrtf --html", lambda f: ["unrtf", "--html", f]),
]
if pandoc:
    TOOLS.append(("pandoc", lambda f: ["pandoc", "-f", "rtf", "-t", "html", f]))


def run_tool(command, files, timeout=900):
    start = time.monotonic()
    for f in files:
        subprocess.run(command(f), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=timeout, check=False)
    return time.monotonic() - start


# Process start alone, to tell it apart from conversion in the per-file columns.
SPAWNS = 200
start = time.monotonic()
for _ in range(SPAWNS):
    subprocess.run(["true"], check=False)
spawn_ms = (time.monotonic() - start) / SPAWNS * 1000
print("process start (true): %.2f ms per file" % spawn_ms)

sets = sorted(d for d in os.listdir(corpus) if os.path.isdir(os.path.join(corpus, d)))
print("%-14s %8s  %12s %12s %12s %12s  %s" % ("corpus", "MB", "in-process", "rtf2xhtml",
                                              "unrtf", "pandoc", "rtf2xhtml/unrtf"))
for name in sets:
    folder = os.path.join(corpus, name)
    files = sorted(os.path.join(folder, f) for f in os.listdir(folder))
    mb = sum(os.path.getsize(f) for f in files) / 1e6
    inproc = subprocess.run([bench, "--builder", "--min-seconds", "2"] + files,
                            capture_output=True, text=True).stdout.split()[0]
    speeds = {}
    for tool, command in TOOLS:
        seconds = run_tool(command, files)
        speeds[tool] = mb / seconds
    pd = "%12.2f" % speeds["pandoc"] if "pandoc" in speeds else "%12s" % "-"
    print("%-14s %8.2f  %12s %12.2f %12.2f %s  %.1fx" % (
        name, mb, inproc, speeds["rtf2xhtml"], speeds["unrtf --html"], pd,
        speeds["rtf2xhtml"] / speeds["unrtf --html"]), flush=True)

# Linear time: in-process MB/s over growing documents of the same kind.
print("\nscaling (in-process, ASCII documents):")
with tempfile.TemporaryDirectory() as scratch:
    for mb in (1, 5, 20):
        subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "gen_rtf_corpus.py"),
                        scratch, "--large-mb", str(mb), "--items", "0", "--kinds", "ascii"],
                       check=True)
        doc = os.path.join(scratch, "ascii-%gm" % mb, "document.rtf")
        result = subprocess.run(["/usr/bin/time", "-f", "%M", bench, "--builder", "--min-seconds", "2", doc],
                                capture_output=True, text=True)
        print("  %3d MB: %s MB/s, peak RSS %.0f MB" % (mb, result.stdout.split()[0],
                                                     int(result.stderr.split()[-1]) / 1024), flush=True)
