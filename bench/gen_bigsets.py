#!/usr/bin/python3
# gen_bigsets.py OUT -> OUT/C (one 4 GiB file) and OUT/D (100,000 small files); seeded, reproducible.
# C stands for a world save or a console's disk image: 1 MiB stretches, three in four structured
# text (deflate -6 shrinks them about 4x), one in four random, taken at random places from pools
# larger than deflate's 32 KiB window, so it compresses like real data and not like a repetition.
# D stands for a save folder of many tiny files: 100,000 files of 100 B to 8 KiB in 1,000 folders.
# Needs about 4.4 GB of disk; never generated into the repository.
import os, random, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_savesets import text  # noqa: E402  (the same text as sets A and B)

out = sys.argv[1]
r = random.Random(20241215)
MiB = 1 << 20
text_pool = text(r, 24 * MiB)
noise_pool = r.randbytes(8 * MiB)


def stretch():
    pool = text_pool if r.random() < 0.75 else noise_pool
    at = r.randrange(len(pool) - MiB)
    return pool[at:at + MiB]


if not os.path.exists(os.path.join(out, "C", "disk.img")):
    os.makedirs(os.path.join(out, "C"), exist_ok=True)
    with open(os.path.join(out, "C", "disk.img.tmp"), "wb") as f:
        for _ in range(4096):
            f.write(stretch())
    os.rename(os.path.join(out, "C", "disk.img.tmp"), os.path.join(out, "C", "disk.img"))

if not os.path.exists(os.path.join(out, "D.done")):
    for i in range(100000):
        folder = os.path.join(out, "D", "slot%03d" % (i // 100))
        if i % 100 == 0:
            os.makedirs(folder, exist_ok=True)
        n = r.randrange(100, 8 * 1024)
        with open(os.path.join(folder, "f%06d.%s" % (i, "json" if i % 2 == 0 else "dat")), "wb") as f:
            if i % 2 == 0:
                at = r.randrange(len(text_pool) - n)
                f.write(text_pool[at:at + n])
            else:
                f.write(r.randbytes(n))
    open(os.path.join(out, "D.done"), "w").close()
