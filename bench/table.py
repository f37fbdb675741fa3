#!/usr/bin/env python3
"""Gathers the benchmarks' JSON files (bench/run writes them) into one table.

Usage: table.py FOLDER [JSON_OUT]

Every figure is the median over the repetitions (and over the fresh processes, for the first
load of a scene). Each row names the reference it is set beside, measured in the same run, the
ratio value / reference, and the target the figure is held to.
"""

import json
import os
import statistics
import sys

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def load(folder):
    """run name -> list of iteration entries, over every file in the folder."""
    runs = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(folder, name)) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
                continue
            runs.setdefault(b["run_name"], []).append(b)
    return runs


class Figures:
    def __init__(self, runs):
        self.runs = runs

    def time(self, name, unit):
        """Median real time of a benchmark, in `unit`."""
        entries = self.runs.get(name)
        if not entries:
            return None
        values = [e["real_time"] * UNIT_SECONDS[e["time_unit"]] / UNIT_SECONDS[unit]
                  for e in entries]
        return statistics.median(values)

    def counter(self, name, counter):
        entries = self.runs.get(name)
        if not entries or counter not in entries[0]:
            return None
        return statistics.median(e[counter] for e in entries)


def rows(f):
    """(name, value, unit, reference name, reference value, target text, met)"""
    out = []

    def row(name, value, unit, ref_name, ref, target, ok):
        out.append((name, value, unit, ref_name, ref, target, ok))

    def at_most(limit):
        return lambda v, r: v is not None and v <= limit

    def ratio_at_most(limit):
        return lambda v, r: v is not None and r and v / r <= limit

    # The word list.
    for where in ("Memory", "File"):
        ours = f.time(f"BM_WordList{where}", "us")
        plain = f.time(f"BM_Straightforward{where}", "us")
        # The floor is the faster of the two line-end scans (SSE2 only on x86-64).
        floors = [t for t in (f.time(f"BM_Floor{where}", "us"),
                              f.time(f"BM_FloorSse2{where}", "us")) if t is not None]
        floor = min(floors) if floors else None
        label = "memory" if where == "Memory" else "the file"
        row(f"word list from {label}", ours, "us",
            "straightforward loader, buffers kept between loads", plain,
            "ratio <= 0.167 (6x faster)", ratio_at_most(1 / 6))
        row(f"word list from {label}", ours, "us",
            "floor (finds the line ends; faster of 8 and 16 bytes at a time)", floor,
            "ratio <= 2", ratio_at_most(2))
    row("word list from memory", f.time("BM_WordListMemory", "us"), "us",
        "straightforward loader, fresh vector each load (first load)",
        f.time("BM_StraightforwardMemoryFirstLoad", "us"), "-", lambda v, r: True)

    # Judging.
    scan_plain = f.time("BM_StraightforwardContainsAbsent", "us")
    row("membership test, absent word", f.time("BM_ContainsAbsent", "us"), "us",
        "std::find over std::vector<std::string>", scan_plain, "-", lambda v, r: True)
    absent = f.time("BM_JudgeAbsentWord", "us")
    row("judging an absent word", absent, "us", "std::find over std::vector<std::string>",
        scan_plain, "<= 25 us", at_most(25))
    new = {n: f.time(f"BM_JudgeNewWord/{n}/iterations:200", "us") for n in (1000, 5000, 20000)}
    row("new word, 1,000 found, commit included", new[1000], "us", "judging an absent word",
        absent, "-", lambda v, r: True)
    row("new word, 5,000 found, commit included", new[5000], "us", "judging an absent word",
        absent, "<= 400 us", at_most(400))
    row("new word, 20,000 found, commit included", new[20000], "us",
        "20 x the figure at 1,000 (linear growth)", 20 * new[1000] if new[1000] else None,
        "ratio <= 1", ratio_at_most(1))

    # Loading "Start".
    again = {n: f.time(f"BM_LoadStartAgain/{n}", "ms") for n in (0, 5000, 20000)}
    for n in (0, 5000):
        first = f.time(f"BM_LoadStartFirst/{n}/iterations:1/manual_time", "ms")
        row(f'"Start", first load in a process, {n:,} found', first, "ms",
            f'"Start" loaded again, {n:,} found', again[n], "<= 2 ms", at_most(2))
    cold = {n: f.time(f"BM_LoadStartCold/{n}/iterations:1/manual_time", "ms")
            for n in (0, 5000, 20000)}
    for n in (0, 5000):
        row(f'"Start", cold first load in a fresh process, {n:,} found', cold[n], "ms",
            f'"Start", first load after the set-up, {n:,} found',
            f.time(f"BM_LoadStartFirst/{n}/iterations:1/manual_time", "ms"), "<= 4 ms",
            at_most(4))
    row('"Start", cold first load in a fresh process, 20,000 found', cold[20000], "ms",
        '"Start", cold first load, 0 found', cold[0], "<= 4 ms", at_most(4))
    row('"Start" loaded again, 0 found', again[0], "ms", "-", None, "<= 2 ms", at_most(2))
    for n in (5000, 20000):
        row(f'"Start" loaded again, {n:,} found', again[n], "ms", '"Start" loaded again, 0 found',
            again[0], "<= 2 ms, ratio <= 1.2",
            lambda v, r: at_most(2)(v, r) and ratio_at_most(1.2)(v, r))

    # Opening the word book.
    book = {n: f.time(f"BM_OpenBook/{n}", "ms") for n in (0, 20000)}
    row('word book, first scene in a process, 20,000 found',
        f.time("BM_OpenBookFirst/20000/iterations:1/manual_time", "ms"), "ms",
        "word book opened again, 0 found", book[0], "<= 50 ms", at_most(50))
    row("word book opened again, 20,000 found", book[20000], "ms",
        "word book opened again, 0 found", book[0], "<= 50 ms", at_most(50))
    row("word book, another order, 20,000 found", f.time("BM_BookOrder/20000", "ms"), "ms",
        "-", None, "<= 16 ms (within a frame)", at_most(16))

    # What the run summary's "could have made" costs.
    row("could-have-made finder, built over the shipped list", f.time("BM_BuildFinder", "ms"),
        "ms", "the word list itself, built from memory", f.time("BM_BuildWordList", "ms"),
        "<= 16 ms (within a frame)", at_most(16))
    for n in (8, 15):
        row(f"longest words of {n} cut letters", f.time(f"BM_LongestWords/{n}", "us"), "us",
            "-", None, "-", lambda v, r: True)
    row("the summary's 20 could-have-made lines", f.time("BM_SummaryLines", "ms"), "ms",
        "-", None, "<= 16 ms (within a frame)", at_most(16))

    # The bot.
    bot = "BM_BotTenMinutes/iterations:3/manual_time"
    idle = f.time("BM_IdleTenMinutes/iterations:3/manual_time", "s")
    row("bot, 10 game minutes headless (wall)", f.time(bot, "s"), "s",
        "10 game minutes idle at the menu", idle, "<= 0.25 s", at_most(0.25))
    row("bot, frames a second", f.counter(bot, "fps"), "fps", "real time (60 fps)", 60.0, "-",
        lambda v, r: True)
    row("bot, peak resident memory", f.counter(bot, "peak_MiB"), "MiB", "-", None, "<= 30 MiB",
        at_most(30))
    hour = "BM_BotHour/iterations:1"
    row("bot, resident after 60 game minutes", f.counter(hour, "rss60_MiB"), "MiB",
        "resident after 10 game minutes", f.counter(hour, "rss10_MiB"), "ratio <= 1 (no growth)",
        ratio_at_most(1.0))
    heap10, heap60 = f.counter(hour, "heap10_MiB"), f.counter(hour, "heap60_MiB")
    words10, words60 = f.counter(hour, "words10"), f.counter(hour, "words60")
    row("bot, heap in use after 60 game minutes", heap60, "MiB",
        "heap in use after 10 game minutes", heap10, "ratio <= 1 (no growth)",
        ratio_at_most(1.0))
    growth = (heap60 - heap10) * 1024 * 1024 if heap10 is not None and heap60 is not None else None
    new_words = words60 - words10 if words10 is not None and words60 is not None else None
    row("bot, heap growth per word found (10 to 60 min)",
        growth / new_words if growth is not None and new_words else None, "bytes",
        "-", None, "- (each found word is kept)", lambda v, r: True)

    # The frame itself.
    row("allocations a frame, menu (steady state)", f.counter("BM_MenuFrame", "allocs_per_frame"),
        "allocs", "-", None, "0", at_most(0))
    row("allocations a frame, 40 tiles flying", f.counter("BM_GameFrame/iterations:60",
                                                          "allocs_per_frame"),
        "allocs", "-", None, "- (catches and destroys allocate)", lambda v, r: True)

    # Painting.
    frame = f.time("BM_PaintPlayFrame", "ms")
    row("paint a play frame (software)", frame, "ms", "-", None, "<= 2.5 ms", at_most(2.5))
    row("paint a play frame (software)", frame, "ms",
        "floor: clear, one full-screen copy, present", f.time("BM_PaintFloor", "ms"),
        "ratio <= 2", ratio_at_most(2))
    for n in (0, 1000, 5000):
        name = f"BM_PaintAfterNewWord/{n}/iterations:100"
        twin = f"BM_PaintSameFramesNoWord/{n}/iterations:100"
        row(f"paint the frame after a new word, {n:,} found", f.time(name, "ms"), "ms",
            "the same frames painted, no word judged", f.time(twin, "ms"), "ratio <= 1.1",
            ratio_at_most(1.1))
    none = f.counter("BM_ResidentPainting/0/iterations:20", "rss_MiB")
    for n in (5000, 20000):
        painting = f"BM_ResidentPainting/{n}/iterations:20"
        row(f"resident with {n:,} found words (painting)", f.counter(painting, "rss_MiB"), "MiB",
            "the same with none found", none, "<= 40 MiB, ratio <= 1.2",
            lambda v, r: at_most(40)(v, r) and ratio_at_most(1.2)(v, r))
    return out


def fmt(v):
    if v is None:
        return "-"
    if v >= 100:
        return f"{v:,.0f}"
    if v >= 10:
        return f"{v:.1f}"
    return f"{v:.3g}"


def main():
    folder = sys.argv[1]
    json_out = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else None
    table = rows(Figures(load(folder)))
    header = ("figure", "value", "unit", "reference", "ref", "ratio", "target", "met")
    lines = []
    for name, value, unit, ref_name, ref, target, ok in table:
        ratio = value / ref if value is not None and ref else None
        lines.append((name, fmt(value), unit, ref_name, fmt(ref), fmt(ratio), target,
                      "yes" if ok(value, ref) else "NO"))
    widths = [max(len(str(x)) for x in col) for col in zip(header, *lines)]
    print("| " + " | ".join(h.ljust(w) for h, w in zip(header, widths)) + " |")
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for line in lines:
        print("| " + " | ".join(str(x).ljust(w) for x, w in zip(line, widths)) + " |")
    if json_out:
        records = []
        for name, value, unit, ref_name, ref, target, ok in table:
            records.append({
                "name": name, "value": value, "unit": unit, "reference": ref,
                "reference_name": ref_name,
                "ratio": value / ref if value is not None and ref else None,
                "target": target, "met": bool(ok(value, ref)),
            })
        with open(json_out, "w") as f:
            json.dump(records, f, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
