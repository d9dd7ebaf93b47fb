#!/usr/bin/env python3
"""Generates the converter benchmark's RTF corpora: small items of about 2 KB
and large documents of about 5 MB, ASCII-only and Unicode/code-page heavy.

    gen_rtf_corpus.py OUTDIR [--large-mb 5] [--items 200] [--kinds ascii,unicode]
"""
import os
import random
import sys

WORDS = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
         "incididunt ut labore et dolore magna aliqua enim ad minim veniam quis nostrud "
         "exercitation ullamco laboris nisi aliquip ex ea commodo consequat").split()

HEADER = (r"{\rtf1\ansi\ansicpg1252\deff0\uc1{\fonttbl{\f0\fswiss\fcharset0 Arial;}"
          r"{\f1\froman\fcharset0 Times New Roman;}{\f2\fswiss\fcharset204 Arial Cyr;}"
          r"{\f3\fnil\fcharset128 MS Mincho;}{\f4\fswiss\fcharset238 Arial CE;}}"
          "\r\n"
          r"{\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red255\green0\blue0;}"
          "\r\n" r"\viewkind4\pard\f0\fs20 ")

CYRILLIC = [0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, 0xEC, 0xE8, 0xF0]   # 1251
SJIS = [(0x82, 0xA0), (0x82, 0xA2), (0x93, 0xFA), (0x96, 0x7B)]      # 932 pairs
CE = [0x9A, 0xE8, 0xF8, 0xBE]                                         # 1250


def ascii_paragraph(rnd):
    out = []
    for i in range(rnd.randint(20, 40)):
        w = rnd.choice(WORDS)
        r = rnd.random()
        if r < 0.06:
            out.append(r"{\b " + w + "}")
        elif r < 0.10:
            out.append(r"{\i " + w + "}")
        elif r < 0.12:
            out.append(r"{\cf2\ul " + w + "}")
        elif r < 0.14:
            out.append(r"\f1 " + w + r"\f0 ")
        else:
            out.append(w)
    return " ".join(out) + r"\par" + "\r\n"


def unicode_paragraph(rnd):
    out = []
    for i in range(rnd.randint(12, 24)):
        r = rnd.random()
        if r < 0.3:
            out.append(r"{\f2 " + "".join("\\'%02x" % b for b in rnd.sample(CYRILLIC, 5)) + "}")
        elif r < 0.5:
            out.append(r"{\f3 " + "".join("\\'%02x\\'%02x" % p for p in rnd.sample(SJIS, 3)) + "}")
        elif r < 0.7:
            out.append("".join("\\u%d?" % rnd.choice((8364, 946, 1078, 12354, -10179))
                               for _ in range(4)))
        elif r < 0.8:
            out.append(r"{\f4 " + "".join("\\'%02x" % b for b in CE) + "}")
        else:
            out.append(rnd.choice(WORDS))
    return " ".join(out) + r"\par" + "\r\n"


def document(rnd, size, paragraph):
    parts = [HEADER]
    length = len(HEADER)
    while length < size:
        p = paragraph(rnd)
        parts.append(p)
        length += len(p)
    parts.append("}\r\n")
    return "".join(parts).encode("ascii")


def main():
    out = sys.argv[1]
    large_mb = 5
    items = 200
    args = sys.argv[2:]
    if "--large-mb" in args:
        large_mb = float(args[args.index("--large-mb") + 1])
    if "--items" in args:
        items = int(args[args.index("--items") + 1])
    kinds = {"ascii": ascii_paragraph, "unicode": unicode_paragraph}
    if "--kinds" in args:
        wanted = args[args.index("--kinds") + 1].split(",")
        kinds = {k: kinds[k] for k in wanted}
    rnd = random.Random(42)
    for kind, paragraph in kinds.items():
        small = os.path.join(out, kind + "-2k")
        os.makedirs(small, exist_ok=True)
        for i in range(items):
            with open(os.path.join(small, "item%03d.rtf" % i), "wb") as f:
                f.write(document(rnd, 1900, paragraph))
        large = os.path.join(out, kind + "-%gm" % large_mb)
        os.makedirs(large, exist_ok=True)
        with open(os.path.join(large, "document.rtf"), "wb") as f:
            f.write(document(rnd, int(large_mb * 1024 * 1024), paragraph))


if __name__ == "__main__":
    main()
