#!/usr/bin/env python3
"""Builds the duplicate-finder benchmark's tree: HOME/Downloads and HOME/Documents.

    duplicates-tree.py HOME [FILES]      (default 100000 files)

Deterministic (fixed seed). What it holds, so that every stage of a duplicate finder has work:
- many small files (1 byte to 16 KiB) whose sizes collide by chance: only their start tells;
- medium files (16 to 128 KiB), and records of a few fixed sizes with different content;
- about a fifth of the files are copies of others, spread over both folders;
- families of large files with the same first megabyte and different tails;
- a few large true copies;
- hard links to files picked at random.
No hidden entries, no empty files, no symbolic links and no folder names a finder skips, so that
every tool looks at the same files.
"""
import os
import random
import sys

home = sys.argv[1]
total = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
rng = random.Random(20261213)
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

made = []  # paths of the files written so far (originals and copies)
counter = 0


def place(content):
    global counter
    counter += 1
    path = os.path.join(rng.choice(folders), f"{rng.choice(words)}-{counter}.dat")
    with open(path, "wb") as f:
        f.write(content)
    made.append(path)
    return path


def log_uniform(low, high):
    return int(round(low * (high / low) ** rng.random()))


large_budget = 8 * 2 + 6 * 4  # large copies and family members, written below
copies = total // 5
hard_links = total // 100
originals = total - copies - hard_links - large_budget

for _ in range(originals):
    kind = rng.random()
    if kind < 0.78:
        size = log_uniform(1, 16384)
    elif kind < 0.90:
        size = log_uniform(16385, 131072)
    else:
        size = rng.choice([4096, 8192, 32768])
    place(rng.randbytes(size))

# Copies of earlier files, anywhere in either folder.
sources = list(made)
for _ in range(copies):
    with open(rng.choice(sources), "rb") as f:
        place(f.read())

# Large true copies: 8 files of 8 to 32 MiB, each copied once.
for _ in range(8):
    content = rng.randbytes(rng.randint(8, 32) << 20)
    place(content)
    place(content)

# Families of equal-sized large files sharing their first MiB, each with its own tail.
for _ in range(6):
    head = rng.randbytes(1 << 20)
    middle = rng.randbytes(15 << 20)
    for _ in range(4):
        place(head + middle[:-65536] + rng.randbytes(65536))

# Hard links to files picked at random: some of them have copies, most do not.
linked = rng.sample(made, hard_links)
for i, target in enumerate(linked):
    link = os.path.join(rng.choice(folders), f"link-{i}.dat")
    os.link(target, link)

print(f"{len(made) + hard_links} files in {len(folders)} folders under {home}")
