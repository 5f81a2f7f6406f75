#!/usr/bin/env python3
"""Measures how pad hits follow chord changes in songs that MMA (Musical MIDI Accompaniment)
makes from its groove library.

For each song: MMA writes a Standard MIDI File with the groove's drums and a chord track of
its own; the chord track becomes the chord keys on channel 1 and the drums the pad hits on
channel 10. padchorus-render plays the song through the engine (once per duration mode), and
every pad note is checked against the chord held at the end of its hit's millisecond:

  outside  pad notes whose pitch is not a key of that chord
  silent   hits on a pad with a chord held that start no note
  doubled  note-ons for a pitch already sounding on the same channel
  stuck    notes still sounding when the render ends
  waited   hits whose first note went out after their own millisecond, with the added
           delay's median and 99th percentile

Usage: bench/chord_songs.py --render build/tools/render/padchorus-render [--songs N]
       [--seed S] [--keep DIR] [--drums-first]
--drums-first puts each millisecond's drum events before its chord events (the default is
the other way round, as a file with the chord track first is read).
"""

import argparse
import bisect
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

CHORD_CHANNEL = 1
# The chord keys' release delay: the longest a hit waits for a chord change.
LONGEST_WAIT_MS = 15
DRUM_CHANNEL = 10

GROOVES = ["8Beat", "50sRock", "60sRock", "BasicRock", "Ballad", "BossaNova", "Beguine",
           "Blues", "Country", "Folk", "FolkRock", "Jazz", "Swing", "Samba", "Rhumba", "Ska",
           "SoftRock", "PopBallad", "Shuffle", "Twist", "Zydeco", "Rock", "Mambo", "Salsa",
           "Polka", "March", "Tango", "R&B"]  # 4/4 grooves: the chord styles below assume 4 beats

PROGRESSIONS = [
    ["C", "Am", "F", "G"], ["Dm7", "G7", "Cmaj7", "A7"], ["Em", "C", "G", "D"],
    ["F", "Bb", "C7", "F"], ["Am", "Dm", "E7", "Am"], ["G", "Em", "C", "D7"],
    ["C", "C7", "F", "Fm"], ["Bb", "Gm", "Eb", "F7"], ["D", "A", "Bm", "G"],
    ["Cm", "Ab", "Bb", "G7"], ["E", "C#m", "A", "B7"], ["F#m", "D", "A", "E"],
]

# How the chord keys are played: (MMA sequence, beats per chord change).
CHORD_STYLES = [
    ("{ 1 1 90 }", 4),                              # held a whole bar
    ("{ 1 2 90; 3 2 90 }", 2),                      # struck on 1 and 3
    ("{ 1 4 90; 2 4 90; 3 4 90; 4 4 90 }", 1),      # struck on every beat
    ("{ 1 8 90; 1.5 8 90; 2.5 4 90; 3.5 8 90; 4 4 90 }", 1),  # syncopated comping
]


def groove_available(name):
    """Whether MMA's library defines the groove (its names are case-insensitive)."""
    library = "/usr/share/mma/lib"
    wanted = "defgroove " + name.lower()
    for folder, _, files in os.walk(library):
        for file in files:
            if not file.endswith(".mma"):
                continue
            with open(os.path.join(folder, file), errors="replace") as text:
                for line in text:
                    parts = line.lower().split()
                    if len(parts) >= 2 and "defgroove " + parts[1] == wanted and \
                            parts[0] == "defgroove":
                        return True
    return False


def song_text(rng, groove, bars):
    sequence, beats = rng.choice(CHORD_STYLES)
    progression = rng.choice(PROGRESSIONS)
    lines = ["Tempo %d" % rng.randint(70, 180), "Groove " + groove,
             "Begin Chord-Keys", "  Voice Piano1", "  Sequence " + sequence,
             "  Articulate 100", "  Octave 5", "  Voicing Mode=Optimal", "End"]
    index = 0
    for bar in range(1, bars + 1):
        chords = []
        for _ in range(max(1, 4 // beats)):
            chords.append(progression[index % len(progression)])
            index += 1 if rng.random() < 0.8 else 2
        if beats == 1:
            chords = [chords[0], "/", chords[1] if len(chords) > 1 else "/", "/"]
        lines.append("%d %s" % (bar, " ".join(chords)))
    return "\n".join(lines) + "\n"


def read_number(data, pos):
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, pos


def read_smf(path):
    """Tracks as lists of (tick, order, status, data1, data2) plus their names, the
    division and the tempo changes (tick, microseconds per quarter)."""
    data = open(path, "rb").read()
    division = int.from_bytes(data[12:14], "big")
    pos = 14
    tracks, names, tempos = [], [], []
    while pos < len(data):
        length = int.from_bytes(data[pos + 4:pos + 8], "big")
        end = pos + 8 + length
        pos += 8
        tick, status, events, name = 0, 0, [], ""
        while pos < end:
            delta, pos = read_number(data, pos)
            tick += delta
            if data[pos] >= 0x80:
                status = data[pos]
                pos += 1
            if status == 0xFF:
                kind = data[pos]
                size, pos = read_number(data, pos + 1)
                if kind == 0x03:
                    name = data[pos:pos + size].decode("latin-1")
                if kind == 0x51:
                    tempos.append((tick, int.from_bytes(data[pos:pos + 3], "big")))
                pos += size
            elif status in (0xF0, 0xF7):
                size, pos = read_number(data, pos)
                pos += size
            else:
                count = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
                values = data[pos:pos + count]
                pos += count
                events.append((tick, len(events), status, values[0],
                               values[1] if count == 2 else 0))
        tracks.append(events)
        names.append(name)
        pos = end
    return division, tracks, names, sorted(tempos)


def to_ms(tick, division, tempos):
    """Milliseconds at a tick, following the tempo map, rounded to the nearest."""
    micros, last_tick, per_quarter = 0, 0, 500000
    for change_tick, tempo in tempos:
        if change_tick > tick:
            break
        micros += (change_tick - last_tick) * per_quarter / division
        last_tick, per_quarter = change_tick, tempo
    micros += (tick - last_tick) * per_quarter / division
    return int(micros / 1000 + 0.5)


def song_events(path, drums_first):
    """The chord keys and drum hits as (ms, kind, channel, note, velocity), each
    millisecond's note-offs before its note-ons as a keyboard sends them."""
    division, tracks, names, tempos = read_smf(path)
    events = []
    for events_of_track, name in zip(tracks, names):
        if name == "Chord-Keys":
            channel, rank = CHORD_CHANNEL, 0
        elif name.startswith("Drum"):
            channel, rank = DRUM_CHANNEL, 1
        else:
            continue
        if drums_first:
            rank = 1 - rank
        for tick, order, status, note, velocity in events_of_track:
            kind = status & 0xF0
            if kind not in (0x80, 0x90):
                continue
            on = kind == 0x90 and velocity > 0
            ms = to_ms(tick, division, tempos)
            events.append((ms, rank, 1 if on else 0, order, "on" if on else "off", channel,
                           note, max(velocity, 1) if on else 0))
    events.sort()
    return [(e[0], e[4], e[5], e[6], e[7]) for e in events]


def configuration(mode):
    """Four pad controllers on the drum channel, each on its own output channel."""
    groups = [
        ([35, 36], ["PLAY_ALL"]),
        ([37, 38, 39, 40], ["POSITION"]),
        ([42, 44, 46, 49, 51, 52, 53, 55, 57, 59], ["UP", "DOWN", "RANDOM"]),
        (list(range(41, 82)), ["UPSTROKE_ALL", "DOWNSTROKE_ALL", "VELOCITY_STRUM"]),
    ]
    taken, controllers = set(), []
    for index, (notes, actions) in enumerate(groups):
        pads = []
        for i, note in enumerate(n for n in notes if n not in taken):
            taken.add(note)
            pads.append({"note": note, "action": actions[i % len(actions)],
                         "position": 1 + i % 3, "alternate": 1})
        controllers.append({"name": "Drums %d" % index, "inputChannel": DRUM_CHANNEL,
                            "outputChannel": 2 + index, "durationMode": mode,
                            "mappingMode": "DRUM_MAP", "pads": pads})
    return {"chordChannel": CHORD_CHANNEL, "chordLatchMode": 0, "chordDebounceMs": 0,
            "chordPassthroughEnabled": False, "strumDelayMs": 8, "noteDurationMs": 150,
            "controllers": controllers}


def pad_channels(config):
    """Output channel -> the drum notes its controller plays."""
    return {c["outputChannel"]: {p["note"] for p in c["pads"]} for c in config["controllers"]}


def measure(inputs, outputs, config, totals):
    channels = pad_channels(config)
    held, chord_at, hits = set(), {}, []
    for ms, kind, channel, note, _ in inputs:
        if channel == CHORD_CHANNEL:
            if kind == "on":
                held.add(note)
            else:
                held.discard(note)
            chord_at[ms] = set(held)
        elif kind == "on":
            hits.append((ms, note))
    times = sorted(chord_at)

    def chord_after(ms):
        """The chord held at the end of millisecond ms."""
        low, high = 0, len(times)
        while low < high:
            mid = (low + high) // 2
            if times[mid] <= ms:
                low = mid + 1
            else:
                high = mid
        return chord_at[times[low - 1]] if low else set()

    # Each pad note belongs to the latest hit on its controller at or before it.
    latest = {c: [] for c in channels}
    for ms, note in hits:
        for channel, notes in channels.items():
            if note in notes:
                latest[channel].append(ms)
    sounding = set()
    for ms, kind, channel, note, velocity in outputs:
        key = (channel, note)
        if kind == "on":
            if key in sounding:
                totals["doubled"] += 1
            sounding.add(key)
            if channel not in latest:
                continue
            starts = latest[channel]
            low, high = 0, len(starts)
            while low < high:
                mid = (low + high) // 2
                if starts[mid] <= ms:
                    low = mid + 1
                else:
                    high = mid
            if low == 0:
                continue
            hit_ms = starts[low - 1]
            totals["pad notes"] += 1
            if note not in chord_after(hit_ms):
                totals["outside"] += 1
        elif kind == "off":
            sounding.discard(key)
    totals["stuck"] += len(sounding)
    # A hit is heard when its controller starts a note within the longest wait after it.
    for channel, starts in latest.items():
        note_times = sorted(ms for ms, kind, out, _, _ in outputs if kind == "on" and out == channel)
        for hit_ms in sorted(set(starts)):
            totals["hits"] += 1
            index = bisect.bisect_left(note_times, hit_ms)
            if index == len(note_times) or note_times[index] > hit_ms + LONGEST_WAIT_MS:
                if chord_after(hit_ms):
                    totals["silent"] += 1
                    if os.environ.get("CHORD_SONGS_VERBOSE"):
                        print("silent hit at %d ms on channel %d" % (hit_ms, channel))
                continue
            if note_times[index] > hit_ms:
                totals["delays"].append(note_times[index] - hit_ms)


def parse_output(text):
    events = []
    for line in text.splitlines():
        parts = line.split()
        if len(parts) >= 4 and parts[1] in ("on", "off"):
            events.append((int(parts[0]), parts[1], int(parts[2]), int(parts[3]),
                           int(parts[4]) if len(parts) > 4 and parts[1] == "on" else 0))
    return events


def percentile(values, fraction):
    if not values:
        return 0
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--render", required=True)
    parser.add_argument("--songs", type=int, default=24)
    parser.add_argument("--bars", type=int, default=32)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep")
    parser.add_argument("--drums-first", action="store_true")
    args = parser.parse_args()
    if not shutil.which("mma"):
        sys.exit("mma is not installed (Debian package mma)")
    rng = random.Random(args.seed)
    grooves = [g for g in GROOVES if groove_available(g)]
    folder = args.keep or tempfile.mkdtemp(prefix="chord-songs-")
    os.makedirs(folder, exist_ok=True)
    for number in range(args.songs):
        base = os.path.join(folder, "song%02d" % number)
        with open(base + ".mma", "w") as out:
            out.write(song_text(rng, grooves[number % len(grooves)], args.bars))
        subprocess.run(["mma", base + ".mma", "-f", base + ".mid"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for mode in ("PASSTHROUGH", "GATE"):
        config = configuration(mode)
        config_path = os.path.join(folder, "config-%s.json" % mode.lower())
        with open(config_path, "w") as out:
            json.dump(config, out)
        totals = {"hits": 0, "pad notes": 0, "outside": 0, "silent": 0, "doubled": 0,
                  "stuck": 0, "delays": []}
        for number in range(args.songs):
            base = os.path.join(folder, "song%02d" % number)
            inputs = song_events(base + ".mid", args.drums_first)
            with open(base + ".txt", "w") as out:
                for ms, kind, channel, note, velocity in inputs:
                    out.write("%d %s %d %d %d\n" % (ms, kind, channel, note, velocity) if
                              kind == "on" else "%d off %d %d\n" % (ms, channel, note))
            rendered = subprocess.run([args.render, "--config", config_path, base + ".txt"],
                                      check=True, capture_output=True, text=True).stdout
            measure(inputs, parse_output(rendered), config, totals)
        delays = totals["delays"]
        share = 100.0 * totals["outside"] / max(1, totals["pad notes"])
        print("%s: %d songs (%d grooves), %d hits, %d pad notes, %d outside the chord "
              "(%.2f %%), %d silent, %d doubled, %d stuck; %d hits waited, added delay "
              "p50 %d ms, p99 %d ms" %
              (mode, args.songs, len(grooves), totals["hits"], totals["pad notes"],
               totals["outside"], share, totals["silent"], totals["doubled"], totals["stuck"],
               len(delays), percentile(delays, 0.5), percentile(delays, 0.99)))
    if not args.keep:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
