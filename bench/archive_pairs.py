#!/usr/bin/python3
# Paired runs of Sorvane's archive_bench against Info-ZIP zip/unzip on the same data; prints the
# medians of wall time and of CPU time (user + system of the child), their ratios, and the peak
# resident memory of each side (the largest over the runs; ours also above its idle figure).
# Called by run_archive_bench.sh, which prepares the data and the build.
#   archive_pairs.py BENCH_BINARY DATA_FOLDER WORK_FOLDER RUNS SETS BIG_RUNS
# SETS: letters of the data sets (A, B paired RUNS times; C, D, the large ones, BIG_RUNS times).
import os, shutil, statistics, subprocess, sys, time

bench, data, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
sets = sys.argv[5] if len(sys.argv) > 5 else "AB"
big_runs = int(sys.argv[6]) if len(sys.argv) > 6 else 3


def timed(cmd, cwd=None):
    """Wall time, CPU time and peak resident memory (MiB) of one child. GNU time runs it: a child
    forked straight from Python would count Python's own pages in its peak."""
    start = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-f", "%U %S %M"] + cmd, cwd=cwd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    if p.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd), p.stderr))
    user, system, peak = p.stderr.strip().splitlines()[-1].split()
    return wall, float(user) + float(system), int(peak) / 1024.0


def fresh(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.exists(path):
        os.remove(path)


ours_zip, info_zip = os.path.join(work, "ours.zip"), os.path.join(work, "info.zip")
out_ours, out_unzip = os.path.join(work, "out-ours"), os.path.join(work, "out-unzip")


def ours_pack(src):
    fresh(ours_zip)
    return timed([bench, "pack", src, ours_zip])


def zip_pack(src):
    fresh(info_zip)  # zip updates an existing archive: always start from none
    return timed(["zip", "-qr", "-6", info_zip, "."], cwd=src)


def ours_unpack():
    fresh(out_ours)
    return timed([bench, "unpack", ours_zip, out_ours])


def unzip_unpack():
    fresh(out_unzip)
    return timed(["unzip", "-qo", ours_zip, "-d", out_unzip])


def pair(first, second, i):
    # The order alternates so that neither side always runs on a cache the other warmed.
    if i % 2 == 0:
        a = first()
        b = second()
    else:
        b = second()
        a = first()
    return a, b


med = statistics.median
idle = max(timed([bench, "idle"])[2] for _ in range(5))
print("idle: archive_bench starts and stops with %.1f MiB resident" % idle)
print("%-4s %-8s %-5s %9s %9s %8s %11s %9s %9s" %
      ("set", "task", "time", "ours", "info-zip", "speedup", "ours peak", "> idle", "info-zip"))
for name in sets:
    src = os.path.join(data, name)
    n = runs if name in "AB" else big_runs
    if name in "AB":
        ours_pack(src), zip_pack(src)  # warm-up
    pack, unpack = [], []
    for i in range(n):
        pack.append(pair(lambda: ours_pack(src), lambda: zip_pack(src), i))
        unpack.append(pair(ours_unpack, unzip_unpack, i))
    if subprocess.run(["diff", "-rq", src, out_ours], stdout=subprocess.DEVNULL).returncode != 0:
        sys.exit("restored %s differs from the source" % name)
    if subprocess.run(["unzip", "-tq", ours_zip], stdout=subprocess.DEVNULL).returncode != 0:
        sys.exit("unzip -t fails on our archive of %s" % name)
    for task, rows in (("backup", pack), ("restore", unpack)):
        peak_o, peak_z = max(r[0][2] for r in rows), max(r[1][2] for r in rows)
        for kind, k in (("wall", 0), ("cpu", 1)):
            o, z = med([r[0][k] for r in rows]), med([r[1][k] for r in rows])
            mem = ("%8.1f MiB %5.1f MiB %5.1f MiB" % (peak_o, peak_o - idle, peak_z)) if k == 0 else ""
            print("%-4s %-8s %-5s %8.3fs %8.3fs %7.2fx %s" % (name, task, kind, o, z, z / o, mem))
    so, sz = os.path.getsize(ours_zip), os.path.getsize(info_zip)
    print("%-4s %-8s %-5s %9d %9d %+7.3f%%  (%d runs)" %
          (name, "size", "bytes", so, sz, 100.0 * (so - sz) / sz, n))
    for path in (ours_zip, info_zip, out_ours, out_unzip):
        fresh(path)
    sys.stdout.flush()
