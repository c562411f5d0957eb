#!/usr/bin/python3
"""The two halves of compare.sh that want more than the shell.

  compare.py time RECORDS NAME [--expect-files DIR COUNT] -- COMMAND...
      Runs COMMAND once (its output discarded) and appends its wall, user and system time and
      peak memory as one JSON line to RECORDS. With --expect-files, DIR is emptied first and
      must hold COUNT files afterwards.
  compare.py report OUT.json BENCHMARK.json... [--processes RECORDS]
      Prints the tables of pairs, targets and processes, and writes every input into OUT.json.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Pairs: (group, case) -> ours against each peer (side, heading, target, matrix target), with
# the target of the ratio ours / peer. A case whose "ours" benchmark counts it a matrix symbol
# (QR Code, Data Matrix: zint's encoding on both sides) is held to the matrix target.
PAIR_GROUPS = {
    "encode": ("encode only, module pattern", [("zint", "zint", 1.0, 1.0)]),
    "paint": ("encode + paint into a one-bit raster, 3 dots a module, with text",
              [("zint", "zint", 0.5, 1.0), ("zint8", "zint 1-byte", 1.0, 1.0)]),
    "ezcopies": ("1000 copies of a 100 x 150 mm label to a file",
                 [("write+fsync", "write+fsync", 1.2, 1.2)]),
}
LABEL20_TARGET_MS = 1.0
LABEL20_HEAVY_TARGET = 1.5  # ours / libzint encoding and painting the label's three symbols
PEAK_TARGET_MIB = 16.0

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def fail(message):
    sys.stderr.write("compare.py: %s\n" % message)
    sys.exit(1)


# --- time ---------------------------------------------------------------------------------------


def time_command(argv):
    if len(argv) < 4 or "--" not in argv:
        fail("usage: time RECORDS NAME [--expect-files DIR COUNT] -- COMMAND...")
    records, name = argv[0], argv[1]
    split = argv.index("--")
    options, command = argv[2:split], argv[split + 1 :]
    expect = None
    if options:
        if len(options) != 3 or options[0] != "--expect-files":
            fail("unknown options %r" % options)
        expect = (options[1], int(options[2]))
        shutil.rmtree(expect[0], ignore_errors=True)
        os.makedirs(expect[0])
    with tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=errors)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            errors.seek(0)
            fail("%s failed (%d): %s" % (name, process.returncode, errors.read().decode(errors="replace")))
    if expect is not None:
        count = len(os.listdir(expect[0]))
        if count != expect[1]:
            fail("%s made %d files in %s, not %d" % (name, count, expect[0], expect[1]))
    record = {
        "name": name,
        "wall_s": wall,
        "user_s": usage.ru_utime,
        "sys_s": usage.ru_stime,
        "maxrss_kib": usage.ru_maxrss,
    }
    with open(records, "a") as out:
        out.write(json.dumps(record) + "\n")


# --- report -------------------------------------------------------------------------------------


def seconds(entry):
    return entry["real_time"] * UNITS[entry["time_unit"]]


def shown(value):
    """A time in seconds with a unit that keeps three or four digits."""
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if value >= scale:
            return "%.4g %s" % (value / scale, unit)
    return "%.4g ns" % (value / 1e-9)


def base_name(run_name):
    return run_name[: -len("/real_time")] if run_name.endswith("/real_time") else run_name


def medians(programs):
    """Median wall time of every benchmark: {name: (seconds, entry)}."""
    result = {}
    for data in programs.values():
        singles = {}
        for entry in data["benchmarks"]:
            name = base_name(entry.get("run_name", entry["name"]))
            if entry.get("run_type") == "aggregate":
                if entry.get("aggregate_name") == "median":
                    result[name] = (seconds(entry), entry)
            elif "real_time" in entry and "time_unit" in entry:
                singles.setdefault(name, []).append(entry)
        for name, runs in singles.items():  # one repetition: its time is the median
            if name not in result:
                result[name] = (statistics.median(seconds(r) for r in runs), runs[0])
    return result


def table(headers, rows):
    widths = [max(len(str(c)) for c in column) for column in zip(headers, *rows)]
    line = "  ".join("%-*s" % (w, h) for w, h in zip(widths, headers))
    print(line)
    print("  ".join("-" * w for w in widths))
    for row in rows:
        print("  ".join("%-*s" % (w, c) for w, c in zip(widths, row)))


def verdict(ok):
    return "met" if ok else "NOT met"


def report_pairs(times, contexts):
    for group, (title, peers) in PAIR_GROUPS.items():
        cases = []
        for name in times:
            parts = name.split("/")
            if parts[0] == group and parts[-1] == "ours":
                cases.append("/".join(parts[1:-1]))
        if not cases:
            continue
        rows = []
        for case in sorted(cases):
            prefix = "/".join(p for p in (group, case) if p)
            ours = times[prefix + "/ours"]
            row = [case or group, shown(ours[0])]
            for side, _, target, matrix_target in peers:
                theirs = times.get(prefix + "/" + side)
                if theirs is None:
                    row += ["missing", "", "", ""]
                    continue
                goal = matrix_target if ours[1].get("matrix") else target
                ratio = ours[0] / theirs[0]
                row += [shown(theirs[0]), "%.2f" % ratio, "<= %.1f" % goal, verdict(ratio <= goal)]
            rows.append(row)
        headings = ["case", "ours"]
        for _, heading, _, _ in peers:
            ratio = "ratio" if len(peers) == 1 else "ours / " + heading
            headings += [heading, ratio, "target", "verdict"]
        print("\n%s (%s): %s, median wall times"
              % (group, title, ", ".join("ours / " + heading for _, heading, _, _ in peers)))
        table(headings, rows)
        if group == "paint":
            sizes = []
            for case in sorted(cases):
                ours = times.get("paint/%s/ours" % case)
                theirs = times.get("paint/%s/zint" % case)
                if ours and theirs:
                    sizes.append("%s %d/%d" % (case, ours[1].get("pixels", 0), theirs[1].get("pixels", 0)))
            print("raster pixels ours/zint: " + ", ".join(sizes))
            print("(ours: a one-bit raster of the label; zint: its 24-bit RGB buffer; zint 1-byte: its"
                  " buffer of one byte a pixel, OUT_BUFFER_INTERMEDIATE)")
            print("(matrix symbols: zint's encoding on both sides, held to %s)"
                  % ", ".join("<= %.1f against %s" % (m, h) for _, h, _, m in peers))
        if group == "ezcopies":
            plain = times.get("ezcopies/write")
            ours = times.get("ezcopies/ours")
            if plain and ours:
                print("without fsync: write loop %s, ratio ours / it %.2f (the job's replacing write"
                      " always syncs)" % (shown(plain[0]), ours[0] / plain[0]))
            for key in ("ez job bytes", "ez peak 1 copy MiB", "ez peak 1000 copies MiB"):
                if key in contexts:
                    print("%s: %s" % (key, contexts[key]))
            over = contexts.get("ez peak over one copy MiB")
            if over is not None:
                print("peak memory over one copy: %s MiB, target <= %.0f MiB: %s"
                      % (over, PEAK_TARGET_MIB, verdict(float(over) <= PEAK_TARGET_MIB)))
    symbols = sorted(k for k in contexts if k.startswith("symbol "))
    if symbols:
        print("\nsymbols (zint_bench's cross-check):")
        for key in symbols:
            print("  %s: %s" % (key[len("symbol "):], contexts[key]))


def report_label(times, programs):
    label = times.get("label20/compose+ez")
    if label:
        ms = label[0] / 1e-3
        print("\n20-element 100 x 150 mm label composed and made an EZ script: %s, target <= %.0f ms: %s"
              % (shown(label[0]), LABEL20_TARGET_MS, verdict(ms <= LABEL20_TARGET_MS)))
    heavy = times.get("label20/heavy/compose+ez")
    heavy_zint = times.get("label20/heavy/zint")
    if heavy and heavy_zint:
        ratio = heavy[0] / heavy_zint[0]
        print("\nthe heavy 20-element label (eight text lines, a stretched logo, lines, a rectangle, an"
              " ellipse,\nEAN-13, Code 128 and QR Code of 100 characters) composed and made an EZ script:"
              " %s;\nlibzint encoding and painting its three symbols alone: %s; ratio %.2f, target <= %.1f: %s"
              % (shown(heavy[0]), shown(heavy_zint[0]), ratio, LABEL20_HEAVY_TARGET,
                 verdict(ratio <= LABEL20_HEAVY_TARGET)))
    rows = []
    for n in (100, 1000, 10000):
        entry = times.get("compose/%d" % n)
        if entry:
            rows.append(["%d" % n, shown(entry[0]), shown(entry[0] / n)])
    if rows:
        print("\ncomposition (median wall times)")
        table(["elements", "time", "per element"], rows)
        fit = {}
        for data in programs.values():
            for entry in data["benchmarks"]:
                if entry.get("run_name", entry["name"]).startswith("compose"):
                    fit[entry.get("aggregate_name")] = entry
        if "BigO" in fit and "RMS" in fit:
            per = fit["BigO"]["real_coefficient"] * UNITS[fit["BigO"]["time_unit"]]
            print("least-squares fit %s: %s per element, RMS error %.0f %% (linear when small)"
                  % (fit["BigO"]["big_o"], shown(per), 100 * fit["RMS"]["rms"]))


def report_others(times):
    paired = ("encode/", "paint/", "ezcopies/", "label20/", "compose")
    rows = [[name, shown(value[0])] for name, value in sorted(times.items())
            if not name.startswith(paired) and not name.endswith(("_BigO", "_RMS"))]
    if rows:
        print("\nother benchmarks (median wall times)")
        table(["benchmark", "time"], rows)


def report_processes(records):
    by_name = {}
    for record in records:
        by_name.setdefault(record["name"], []).append(record)

    def median(name, key):
        return statistics.median(r[key] for r in by_name[name])

    def pair(title, ours, theirs, note, target=None):
        if ours not in by_name or theirs not in by_name:
            return
        print("\n" + title)
        print(note)
        rows = []
        for name in (ours, theirs):
            rows.append([name, "%d" % len(by_name[name]), "%.3f s" % median(name, "wall_s"),
                         "%.3f s" % median(name, "user_s"), "%.3f s" % median(name, "sys_s"),
                         "%.1f MiB" % (median(name, "maxrss_kib") / 1024.0)])
        table(["program", "runs", "wall", "user", "system", "peak RSS"], rows)
        ratio = median(ours, "wall_s") / median(theirs, "wall_s")
        print("ratio ours / %s: wall %.2f, system %.2f" % (
            theirs, ratio, median(ours, "sys_s") / max(median(theirs, "sys_s"), 1e-9)))
        if target is not None:
            print("target: wall <= %.1f: %s" % (target, verdict(ratio <= target)))

    pair("(i) 1000 Code 128 labels saved as PCX files by one process (medians)", "pcx_batch",
         "zint --batch",
         "ours: the core API, one-bit PCX, each file replaced whole (temporary file, fsync, rename);"
         "\nzint: 24-bit PCX written in place without fsync")
    pair("(iii) the same 1000 labels from a CSV through quendrik --data (medians)",
         "quendrik --data", "zint --batch (same run)",
         "ours: quendrik, a label script run once a record, one-bit PCX files written beside"
         "\ntheir targets, synced once for the batch and renamed; zint: 24-bit PCX in place",
         target=0.5)
    pair("(ii) one label in one process, saved as BMP (medians): through the client library",
         "one_label (client)", "minimal_qt",
         "ours: ProgID through the classes root, dlopen of the server, the label object by name,"
         "\nsaved with fsync; minimal_qt: QGuiApplication, one drawText, QImage::save")
    pair("(ii) the same label through the core directly", "one_label_core", "minimal_qt",
         "ours: the core API in the program itself, saved with fsync")


def report(argv):
    if len(argv) < 2:
        fail("usage: report OUT.json BENCHMARK.json... [--processes RECORDS]")
    out, rest = argv[0], argv[1:]
    records = []
    if "--processes" in rest:
        at = rest.index("--processes")
        with open(rest[at + 1]) as lines:
            records = [json.loads(line) for line in lines if line.strip()]
        rest = rest[:at] + rest[at + 2 :]
    programs = {}
    for path in rest:
        with open(path) as f:
            programs[os.path.splitext(os.path.basename(path))[0]] = json.load(f)
    contexts = {}
    for data in programs.values():
        contexts.update({k: v for k, v in data["context"].items() if isinstance(v, str)})
    times = medians(programs)

    any_context = next(iter(programs.values()))["context"] if programs else {}
    print("machine: %s, %s CPUs at %s MHz, benchmark library built as %s"
          % (any_context.get("host_name"), any_context.get("num_cpus"), any_context.get("mhz_per_cpu"),
             any_context.get("library_build_type")))
    report_pairs(times, contexts)
    report_label(times, programs)
    report_others(times)
    report_processes(records)
    with open(out, "w") as f:
        json.dump({"benchmarks": programs, "processes": records}, f, indent=1)
    # Kept results name no folder of the machine they ran on, only places in the checkout.
    checkout = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    print("\nraw results: %s" % os.path.relpath(os.path.abspath(out), checkout))


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("time", "report"):
        fail("usage: compare.py time|report ...")
    (time_command if sys.argv[1] == "time" else report)(sys.argv[2:])


if __name__ == "__main__":
    main()
