#!/usr/bin/python3
# Paired runs of Sorvane's archive_bench against Info-ZIP zip/unzip on the same data; prints the
# medians of wall time and of CPU time (user + system of the child) and their ratios. Called by
# run_archive_bench.sh, which prepares the data and the build.
#   archive_pairs.py BENCH_BINARY DATA_FOLDER WORK_FOLDER RUNS
import os, resource, shutil, statistics, subprocess, sys, time

bench, data, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])


def timed(cmd, cwd=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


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


def med(values):
    return statistics.median(values)


print("%-4s %-8s %-5s %9s %9s %8s" % ("set", "task", "time", "ours", "info-zip", "speedup"))
for name in ("A", "B"):
    src = os.path.join(data, name)
    ours_pack(src), zip_pack(src)  # warm-up
    pack, unpack = [], []
    for i in range(runs):
        pack.append(pair(lambda: ours_pack(src), lambda: zip_pack(src), i))
        unpack.append(pair(ours_unpack, unzip_unpack, i))
    if subprocess.run(["diff", "-r", src, out_ours], stdout=subprocess.DEVNULL).returncode != 0:
        sys.exit("restored %s differs from the source" % name)
    if subprocess.run(["unzip", "-tq", ours_zip], stdout=subprocess.DEVNULL).returncode != 0:
        sys.exit("unzip -t fails on our archive of %s" % name)
    for task, rows in (("backup", pack), ("restore", unpack)):
        for kind, k in (("wall", 0), ("cpu", 1)):
            o, z = med([r[0][k] for r in rows]), med([r[1][k] for r in rows])
            print("%-4s %-8s %-5s %8.3fs %8.3fs %7.2fx" % (name, task, kind, o, z, z / o))
    so, sz = os.path.getsize(ours_zip), os.path.getsize(info_zip)
    print("%-4s %-8s %-5s %9d %9d %+7.3f%%" % (name, "size", "bytes", so, sz, 100.0 * (so - sz) / sz))
    sys.stdout.flush()
