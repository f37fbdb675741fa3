#!/usr/bin/env python3
"""The same runs must replay to the same end on every build the game ships in.

Records the autoplay bot's sessions (one a seed) with each recording program given, checks
that every one of them played each seed to the same end and cut it into the same runs, then
replays the first one's runs with each replayer given (native programs, or node with the web
build's replay_node.js) and checks that every run's replay ends with the values the recorded
run ended with, and each seed's last run with the values the bot's session ended with.

  check_builds.py --assets DIR --work DIR --recorder PROGRAM [--recorder PROGRAM ...]
                  --replayer "COMMAND" [--replayer "COMMAND" ...]
                  [--seeds FIRST LAST] [--minutes M] [--jobs N] [--recorded DIR]

--recorded DIR: the runs a recorder wrote there are used as they are when they are newer than
the first recorder program (the web build's check uses the desktop build's, written by its own
check a moment before); else the first recorder writes them there.
"""

import argparse
import os
import shlex
import subprocess
import sys
import time


def fail(message):
    print("check_builds: " + message, file=sys.stderr)
    sys.exit(1)


def read_recorded(folder):
    bots, runs = {}, {}
    with open(os.path.join(folder, "recorded.txt"), encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if parts[0] == "bot":
                bots[int(parts[1])] = parts[2:]
            elif parts[0] == "run":
                runs[(int(parts[1]), int(parts[2]))] = (parts[3], parts[4])
    return bots, runs


def record(program, folder, args):
    started = time.monotonic()
    command = [program, folder, "--seeds", str(args.seeds[0]), str(args.seeds[1]),
               "--minutes", str(args.minutes), "--threads", str(args.jobs)]
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"{program} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    print(f"recorded by {program} in {time.monotonic() - started:.1f} s: {done.stderr.strip()}")


def replay(replayer, folder, args, seeds):
    """Every run's replayed end digest by (seed, index), the replayer's figures."""
    chunks = [seeds[i::args.jobs] for i in range(args.jobs) if seeds[i::args.jobs]]
    started = time.monotonic()
    processes = [subprocess.Popen(shlex.split(replayer) + [args.assets, folder] +
                                  [str(s) for s in chunk],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                 for chunk in chunks]
    ends, notes = {}, []
    for p in processes:
        out, err = p.communicate()
        if p.returncode not in (0, 1):
            fail(f"{replayer} failed ({p.returncode}):\n{out}{err}")
        notes.append(err.strip())
        for line in out.splitlines():
            parts = line.split(maxsplit=4)
            ends[(int(parts[1]), int(parts[2]))] = (parts[3], parts[4])
    print(f"replayed by {replayer} in {time.monotonic() - started:.1f} s "
          f"({len(chunks)} at once): " + "; ".join(notes))
    return ends


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--assets", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--recorder", action="append", required=True)
    parser.add_argument("--replayer", action="append", required=True)
    parser.add_argument("--seeds", nargs=2, type=int, default=[1, 50])
    parser.add_argument("--minutes", type=float, default=3)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--recorded")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)

    folders = []
    for i, program in enumerate(args.recorder):
        folder = os.path.join(args.work, f"recorded-{i + 1}")
        if i == 0 and args.recorded:
            folder = args.recorded
            listing = os.path.join(folder, "recorded.txt")
            if (os.path.exists(listing)
                    and os.path.getmtime(listing) > os.path.getmtime(program)):
                print(f"the runs in {folder} are newer than {program}: replaying those")
                folders.append(folder)
                continue
        record(program, folder, args)
        folders.append(folder)

    bots, runs = read_recorded(folders[0])
    seeds = sorted(bots)
    if seeds != list(range(args.seeds[0], args.seeds[1] + 1)):
        fail(f"{folders[0]} holds the seeds {seeds}")
    if len(runs) < 2 * len(seeds):
        fail(f"only {len(runs)} runs in {len(seeds)} sessions: the bot did not play")
    problems = []
    # The bot's own game: every build plays each seed to the same end, cut into the same runs.
    for program, folder in zip(args.recorder[1:], folders[1:]):
        other_bots, other_runs = read_recorded(folder)
        for seed in seeds:
            if other_bots.get(seed) != bots[seed]:
                problems.append(f"seed {seed}: {args.recorder[0]} played to {bots[seed]}, "
                                f"{program} to {other_bots.get(seed)}")
        for key in sorted(set(runs) | set(other_runs)):
            if runs.get(key) != other_runs.get(key):
                problems.append(f"seed {key[0]} run {key[1]}: {args.recorder[0]} recorded "
                                f"{runs.get(key)}, {program} {other_runs.get(key)}")

    # Every replayer replays every run to the end it was recorded with.
    for replayer in args.replayer:
        ends = replay(replayer, folders[0], args, seeds)
        for key in sorted(runs):
            if ends.get(key) != runs[key]:
                problems.append(f"seed {key[0]} run {key[1]} ({runs[key][0]}): recorded "
                                f"{runs[key][1]}, {replayer} replayed {ends.get(key)}")
        for seed in seeds:
            last = max(i for s, i in runs if s == seed)
            if ends.get((seed, last), ("", ""))[1] != bots[seed][0]:
                problems.append(f"seed {seed}: the session ended at {bots[seed][0]}, "
                                f"{replayer}'s replay of its last run at {ends.get((seed, last))}")

    if problems:
        fail(f"{len(problems)} differences:\n  " + "\n  ".join(problems[:40]))
    print(f"{len(seeds)} sessions, {len(runs)} runs: every build played and replayed them alike")


if __name__ == "__main__":
    main()
