#!/usr/bin/env python3
"""Builds the duplicate-finder benchmark's tree: HOME/Downloads and HOME/Documents.

    duplicates-tree.py HOME [FILES]      (default 200000 files, about 2.1 GB)

Deterministic (fixed seed): the same FILES give the same tree, byte for byte. Of the FILES names:
- 10% are copies of other files (nearly all of small and medium files, a few of large ones),
  spread over both folders;
- 2% are hard links to files picked at random (an extra name, not a copy);
- 1% are members of families: two to five files of one size that share a long start (more than
  the first 16 KiB, all but 64 KiB for the largest) and differ only in their tail — in the last byte,
  the last few KiB or the last 64 KiB;
- the rest are originals: mostly small files (1 byte to 16 KiB) whose sizes collide by chance, so
  that only their content tells; medium files (16 to 64 KiB); records of a few fixed sizes.
The bytes scale with FILES (about 10.5 KB a file). No hidden entries, no empty files, no symbolic
links and no folder names a finder skips, so that every tool looks at the same files.
"""
import os
import random
import sys

home = sys.argv[1]
total = int(sys.argv[2]) if len(sys.argv) > 2 else 200000
rng = random.Random(20261214)
roots = [os.path.join(home, "Downloads"), os.path.join(home, "Documents")]

words = ["report", "scan", "photo", "invoice", "notes", "backup", "draft", "export", "setup", "album",
         "project", "archive", "music", "letters", "data", "misc", "tax", "work", "trip", "old"]

# About 25 files per folder, up to four levels deep.
folders = list(roots)
for i in range(max(1, total // 25)):
    parent = rng.choice(folders) if rng.random() < 0.7 else rng.choice(roots)
    if parent.count(os.sep) - home.count(os.sep) > 4:
        parent = rng.choice(roots)
    folders.append(os.path.join(parent, f"{rng.choice(words)} {i}"))
for folder in folders:
    os.makedirs(folder, exist_ok=True)

made = []  # paths of the files written so far (originals, copies and family members)
written = 0  # bytes
counter = 0


def place(content):
    global counter, written
    counter += 1
    path = os.path.join(rng.choice(folders), f"{rng.choice(words)}-{counter}.dat")
    with open(path, "wb") as f:
        f.write(content)
    made.append(path)
    written += len(content)
    return path


def log_uniform(low, high):
    return int(round(low * (high / low) ** rng.random()))


hard_links = total // 50
copies = total // 10
family_files = total // 100
# Large files scale with the tree: a pair of 8 to 32 MiB copies for every 25,000 files, a family
# of four 16 MiB files for every 33,000.
large_pairs = max(1, total // 25000)
large_families = max(1, total // 33000)
originals = total - hard_links - copies - family_files - large_pairs

for _ in range(originals):
    kind = rng.random()
    if kind < 0.82:
        size = log_uniform(1, 16384)
    elif kind < 0.92:
        size = log_uniform(16385, 65536)
    else:
        size = rng.choice([4096, 8192, 32768])
    place(rng.randbytes(size))

# Copies of earlier files, anywhere in either folder.
sources = list(made)
for _ in range(copies - large_pairs):
    with open(rng.choice(sources), "rb") as f:
        place(f.read())

# Large true copies, each copied once.
for _ in range(large_pairs):
    content = rng.randbytes(rng.randint(8, 32) << 20)
    place(content)
    place(content)

# Families of equal-sized files that share all but their tail: the large ones all but their last
# 64 KiB, the others (20 to 256 KiB) all but their last byte, 4 KiB or 64 KiB.
left = family_files
for _ in range(large_families):
    if left < 4:
        break
    shared = rng.randbytes((16 << 20) - 65536)
    for _ in range(4):
        place(shared + rng.randbytes(65536))
    left -= 4
while left >= 2:
    members = min(left, rng.randint(2, 5))
    if left - members == 1:
        members += 1
    size = log_uniform(20 << 10, 256 << 10)
    tail = min(rng.choice([1, 4096, 65536]), size - (16 << 10) - 1024)
    shared = rng.randbytes(size - tail)
    tails = set()
    while len(tails) < members:
        tails.add(rng.randbytes(tail))
    for own in sorted(tails):
        place(shared + own)
    left -= members

# Hard links to files picked at random: some of them have copies, most do not.
linked = rng.sample(made, hard_links)
for i, target in enumerate(linked):
    link = os.path.join(rng.choice(folders), f"link-{i}.dat")
    os.link(target, link)

print(f"{len(made) + hard_links} files ({written / 1e9:.2f} GB) in {len(folders)} folders under {home}")
