#!/usr/bin/python3
# Paired runs of Sorvane's archive_bench against Info-ZIP zip/unzip on the same data; prints the
# medians of wall time and of CPU time (user + system of the child), their ratios, and the peak
# resident memory of each side (the largest over the runs; ours also above its idle figure).
# For the large sets it also measures, in the same runs, what the disk and the file system allow
# at best (the floors) and our times against them:
#   C (one file): read floor `cat FILE > /dev/null`, write floor 4 GiB written with one fsync;
#   D (many files): read floor `tar -cf - FOLDER | cat > /dev/null` (shown beside it,
#   `tar -cf /dev/null FOLDER`, where GNU tar only lists and stats without reading), write
#   floor `tar -xf` of an uncompressed tar of it into an empty folder, then `sync -f`.
# Our backup is held against the read floor; against the write floor, our whole restore path
# (`archive_bench restore`: extracted beside the folder, flushed with one syncfs, swapped in).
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


def shell(script, cwd=None):
    return timed(["bash", "-c", script], cwd=cwd)


restored = os.path.join(work, "restored")


def ours_restore():
    fresh(restored)
    result = timed([bench, "restore", ours_zip, restored])
    return result


def floors(name, src):
    """The floors' commands for a set, as (label, prepare, run) with run timed."""
    if name == "C":
        big = os.path.join(src, "disk.img")
        size_mib = os.path.getsize(big) >> 20
        sink = os.path.join(work, "floor.bin")
        return [("read", "cat FILE > /dev/null", lambda: shell('cat "%s" > /dev/null' % big)),
                ("write", "%d MiB, one fsync" % size_mib,
                 lambda: (fresh(sink), shell('dd if=/dev/zero of="%s" bs=1M count=%d conv=fsync status=none'
                                             % (sink, size_mib)))[1])]
    tar = os.path.join(work, "floor.tar")
    if not os.path.exists(tar):
        subprocess.run(["tar", "-cf", tar, "-C", src, "."], check=True)
    out = os.path.join(work, "floor-out")

    def write():
        fresh(out)
        os.mkdir(out)
        return shell('tar -xf "%s" -C "%s" && sync -f "%s"' % (tar, out, out))
    # GNU tar writing to /dev/null itself skips the files' contents, so that run only lists and
    # stats; piped through cat it reads every byte, which is the floor a backup is held against.
    return [("list", "tar -cf /dev/null", lambda: shell('tar -cf /dev/null -C "%s" .' % src)),
            ("read", "tar -cf - | cat", lambda: shell('tar -cf - -C "%s" . | cat > /dev/null' % src)),
            ("write", "tar -xf + sync -f", write)]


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
    big = name in "CD"
    floor_cmds = floors(name, src) if big else []
    floor_runs = {label: [] for label, _, _ in floor_cmds}
    durable = []
    for i in range(n):
        pack.append(pair(lambda: ours_pack(src), lambda: zip_pack(src), i))
        unpack.append(pair(ours_unpack, unzip_unpack, i))
        for label, _, run in floor_cmds:
            floor_runs[label].append(run())
        if big:
            durable.append(ours_restore())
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
    if big:
        fresh(restored)
        for label, what, _ in floor_cmds:
            f = med([r[0] for r in floor_runs[label]])
            if label == "list":
                print("%-4s %-8s %-5s %8.3fs %-20s (names and stats only, no contents read)" %
                      (name, label, "floor", f, what))
                continue
            o = med([r[0][0] for r in pack]) if label == "read" else med([r[0] for r in durable])
            ours_what = "backup" if label == "read" else "restore+sync"
            print("%-4s %-8s %-5s %8.3fs %-20s ours %s %8.3fs = %5.2fx the floor" %
                  (name, label, "floor", f, what, ours_what, o, o / f))
        print("%-4s %-8s %-5s %8.3fs  (archive_bench restore: the engine's restore path, peak %.1f MiB)" %
              (name, "restore", "+sync", med([r[0] for r in durable]), max(r[2] for r in durable)))
    so, sz = os.path.getsize(ours_zip), os.path.getsize(info_zip)
    print("%-4s %-8s %-5s %9d %9d %+7.3f%%  (%d runs)" %
          (name, "size", "bytes", so, sz, 100.0 * (so - sz) / sz, n))
    for path in (ours_zip, info_zip, out_ours, out_unzip, os.path.join(work, "floor.tar"),
                 os.path.join(work, "floor-out"), os.path.join(work, "floor.bin")):
        fresh(path)
    sys.stdout.flush()
