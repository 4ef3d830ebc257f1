#!/usr/bin/python3
"""Side by side on one machine: our whole sum pass against python-docx on a simpler workload.

For each size N our sum-pass benchmark (bench/summe) writes the invoice of N fee tables of 10 rows
(bench/word/rechnung.h) and times open + the whole sum pass + save on it; python-docx then opens
the same file, sums column 5 of every table, adds one table and saves. Both take the best of a
few runs (ours: of repetitions, each the mean over at least 2 s). Prints the times and how many
times faster we are.

    /usr/bin/python3 bench/peers/python_docx_vergleich.py [--bin build/bin] [--n 10 50 200 1000] [--laeufe 3]

python-docx comes from Debian's python3-docx (scripts/setup installs it), for /usr/bin/python3.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import docx


def python_docx(pfad, ziel):
    d = docx.Document(pfad)
    summe = 0.0
    for t in d.tables:
        for zeile in t.rows:
            zellen = zeile.cells
            if len(zellen) < 5:
                continue
            text = zellen[4].text.replace("€", "").replace(".", "").replace(",", ".").strip()
            try:
                summe += float(text)
            except ValueError:
                pass
    neu = d.add_table(rows=3, cols=4)
    neu.cell(0, 0).text = "Summe"
    neu.cell(0, 3).text = "%.2f" % summe
    d.save(ziel)


def bestes(f, laeufe):
    zeiten = []
    for _ in range(laeufe):
        a = time.perf_counter()
        f()
        zeiten.append(time.perf_counter() - a)
    return min(zeiten)


def unser(programm, n, laeufe, ordner):
    umgebung = dict(os.environ, FLAVO_BENCH_ORDNER=ordner)
    aus = subprocess.run(
        [programm, "--benchmark_filter=BM_SummeBilden/%d/" % n, "--benchmark_format=json",
         "--benchmark_repetitions=%d" % laeufe, "--benchmark_min_time=2"],
        env=umgebung, check=True, capture_output=True, text=True).stdout
    # Each repetition is the mean of as many runs as fit into the benchmark's minimum time.
    laeufe_ = [b for b in json.loads(aus)["benchmarks"] if b.get("run_type") == "iteration"]
    return min(b["real_time"] for b in laeufe_) / 1000.0  # ms -> s


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
    a.add_argument("--n", type=int, nargs="+", default=[10, 50, 200, 1000])
    a.add_argument("--laeufe", type=int, default=3)
    arg = a.parse_args()
    programm = os.path.join(arg.bin, "bench_summe")
    ordner = tempfile.mkdtemp(prefix="flavo-peers-")
    print("%6s %12s %14s %8s" % ("N", "Flavo [s]", "python-docx [s]", "Faktor"))
    for n in arg.n:
        wir = unser(programm, n, arg.laeufe, ordner)
        vorlage = os.path.join(ordner, "rechnung-%d-Flavo_HX_02_1.docx" % n)
        ziel = os.path.join(ordner, "python-docx-%d.docx" % n)
        sie = bestes(lambda: python_docx(vorlage, ziel), arg.laeufe)
        print("%6d %12.3f %14.3f %8.1f" % (n, wir, sie, sie / wir))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
