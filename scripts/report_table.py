#!/usr/bin/env python3
"""One table of many quarnel runs: a line per JSON report, tab-separated.

Usage: report_table.py [--joblog FILE] REPORT.json...

Columns: image, command, exit code, verdict, listed, different, unusable,
unreadable, covered share, host, end time, report. With --joblog (GNU
parallel's --joblog), a run whose report is missing or unreadable still gets
a line, with the exit code parallel saw, so that no run goes unseen.
"""
import argparse
import csv
import json
import os
import re
import sys

COLUMNS = ["image", "command", "exitCode", "verdict", "listed", "different", "unusable",
           "unreadable", "coveredShare", "host", "endTime", "report"]


def row_of(path):
    with open(path, encoding="utf-8") as f:
        report = json.load(f)
    result = report.get("result", {})
    counts = result.get("counts", {})
    return {
        "image": report.get("image", {}).get("absolutePath", ""),
        "command": report.get("command", ""),
        "exitCode": result.get("exitCode", ""),
        "verdict": result.get("verdict", result.get("outcome", "")),
        "listed": counts.get("listed", ""),
        "different": counts.get("different", ""),
        "unusable": counts.get("unusable", ""),
        "unreadable": counts.get("unreadable", ""),
        "coveredShare": result.get("coveredShare", ""),
        "host": report.get("creator", {}).get("host", ""),
        "endTime": result.get("endTime", ""),
        "report": path,
    }


def joblog_runs(path):
    """GNU parallel's joblog: a header, then Seq Host Starttime JobRuntime Send Receive Exitval Signal Command."""
    with open(path, encoding="utf-8") as f:
        rows = list(csv.reader(f, delimiter="\t"))
    header = rows[0]
    return [dict(zip(header, r)) for r in rows[1:] if len(r) == len(header)]


def report_of(command):
    """The report a run's command names: -r/--report FILE, in the folder of a leading "cd DIR &&"."""
    named = re.search(r"(?:\s-r\s+|\s--report[=\s])(\S+)", command)
    if not named:
        return ""
    folder = re.match(r"\s*cd\s+(\S+)\s*&&", command)
    return os.path.join(folder.group(1), named.group(1)) if folder else named.group(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--joblog")
    parser.add_argument("reports", nargs="*")
    args = parser.parse_args()
    out = csv.writer(sys.stdout, delimiter="\t", lineterminator="\n")
    out.writerow(COLUMNS)
    seen = set()
    for path in args.reports:
        try:
            row = row_of(path)
        except (OSError, ValueError) as e:
            row = dict.fromkeys(COLUMNS, "")
            row.update(verdict=f"report not readable: {e}", report=path)
        seen.add(path)
        out.writerow([row[c] for c in COLUMNS])
    seen = {os.path.realpath(p) for p in seen}
    for run in joblog_runs(args.joblog) if args.joblog else []:
        report = report_of(run["Command"])
        if report and os.path.realpath(report) in seen:
            continue
        row = dict.fromkeys(COLUMNS, "")
        row.update(exitCode=run["Exitval"], host=run["Host"], verdict="no report: " + run["Command"], report=report)
        out.writerow([row[c] for c in COLUMNS])


if __name__ == "__main__":
    main()
