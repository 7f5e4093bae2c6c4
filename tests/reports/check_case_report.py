#!/usr/bin/python3
"""Reads a CASE/UCO report as RDF and checks it with SPARQL: check_case_report.py REPORT [EXPECT].

Without EXPECT only that the report parses as JSON-LD and describes every
node once.

EXPECT is a JSON object: "image" (the image file, whose bytes every digest is
checked against), "segmentSize", "tool" and "version", "changed" (the byte
offsets of the segments that differ; verify only), "verdict" (how the
verdict begins), "explained" (path and the offsets of the segments it is
related to), "digests" (the algorithms every segment has), "whole" (the
algorithms of the whole image). Prints every mismatch and exits 1; exits 77
where rdflib is missing."""
import collections
import datetime
import hashlib
import json
import sys

try:
    import rdflib
except ImportError:
    print("skipped: python3-rdflib is not installed")
    sys.exit(77)

PREFIXES = """
PREFIX case-investigation: <https://ontology.caseontology.org/case/investigation/>
PREFIX uco-action: <https://ontology.unifiedcyberontology.org/uco/action/>
PREFIX uco-core: <https://ontology.unifiedcyberontology.org/uco/core/>
PREFIX uco-observable: <https://ontology.unifiedcyberontology.org/uco/observable/>
PREFIX uco-tool: <https://ontology.unifiedcyberontology.org/uco/tool/>
PREFIX uco-types: <https://ontology.unifiedcyberontology.org/uco/types/>
"""

SEGMENTS = PREFIXES + """
SELECT ?segment ?offset ?size ?method ?value WHERE {
  ?range a uco-observable:ObservableRelationship ;
    uco-core:source ?segment ;
    uco-core:target ?image ;
    uco-core:kindOfRelationship "Contained_Within" ;
    uco-core:hasFacet ?facet .
  ?image a uco-observable:Image .
  ?facet a uco-observable:DataRangeFacet ;
    uco-observable:rangeOffset ?offset ;
    uco-observable:rangeSize ?size .
  OPTIONAL {
    ?segment uco-core:hasFacet ?content .
    ?content a uco-observable:ContentDataFacet ;
      uco-observable:hash ?hash .
    ?hash uco-types:hashMethod ?method ;
      uco-types:hashValue ?value .
  }
}"""

IMAGE = PREFIXES + """
SELECT ?path ?size ?method ?value WHERE {
  ?image a uco-observable:Image ;
    uco-core:hasFacet ?file, ?content .
  ?file a uco-observable:FileFacet ;
    uco-observable:filePath ?path .
  ?content a uco-observable:ContentDataFacet ;
    uco-observable:sizeInBytes ?size .
  OPTIONAL { ?content uco-observable:hash ?hash . ?hash uco-types:hashMethod ?method ; uco-types:hashValue ?value . }
}"""

ACTION = PREFIXES + """
SELECT ?name ?version ?start ?end ?statement WHERE {
  ?action a case-investigation:InvestigativeAction ;
    uco-action:instrument ?tool ;
    uco-action:object ?image ;
    uco-action:result ?verdict ;
    uco-action:startTime ?start ;
    uco-action:endTime ?end .
  ?image a uco-observable:Image .
  ?tool a uco-tool:Tool ;
    uco-core:name ?name ;
    uco-tool:version ?version .
  ?verdict a uco-core:Assertion ;
    uco-core:statement ?statement .
}"""

CHANGED = PREFIXES + """
SELECT ?offset WHERE {
  ?segment uco-observable:hasChanged true .
  ?range uco-core:source ?segment ;
    uco-core:hasFacet/uco-observable:rangeOffset ?offset .
}"""

EXPLAINED = PREFIXES + """
SELECT ?path ?offset WHERE {
  ?file a uco-observable:File ;
    uco-core:hasFacet/uco-observable:filePath ?path .
  ?relation uco-core:source ?file ;
    uco-core:target ?segment ;
    uco-core:kindOfRelationship "Contained_Within" .
  ?range uco-core:source ?segment ;
    uco-core:target ?image ;
    uco-core:hasFacet/uco-observable:rangeOffset ?offset .
  ?image a uco-observable:Image .
}"""

problems = []


def check(what, got, want):
    if got != want:
        problems.append(f"{what}: got {got!r}, want {want!r}")


def node_ids(value, counts):
    """Counts every node that the document describes (more than a reference)."""
    if isinstance(value, dict):
        if "@id" in value and len(value) > 1:
            counts[value["@id"]] += 1
        for inner in value.values():
            node_ids(inner, counts)
    elif isinstance(value, list):
        for inner in value:
            node_ids(inner, counts)


def check_ids(document):
    counts = collections.Counter()
    node_ids(document["@graph"], counts)
    for node, n in counts.items():
        if n > 1:
            problems.append(f"{node} is described {n} times")
    runs = {node.split("-")[1] for node in counts}
    check("run ids", len(runs), 1)
    return counts


def check_segments(graph, data, expect):
    segments = {}
    for row in graph.query(SEGMENTS):
        entry = segments.setdefault(str(row.segment), {"offset": int(row.offset), "size": int(row.size), "hashes": {}})
        if row.method is not None:
            entry["hashes"][str(row.method)] = str(row.value).lower()
    ranges = sorted(segments.values(), key=lambda s: s["offset"])
    step = expect["segmentSize"]
    check("segment offsets", [s["offset"] for s in ranges], list(range(0, len(data), step)))
    check("segment sizes", [s["size"] for s in ranges], [min(step, len(data) - o) for o in range(0, len(data), step)])
    for s in ranges:
        chunk = data[s["offset"]:s["offset"] + s["size"]]
        want = {m.upper(): hashlib.new(m, chunk).hexdigest() for m in expect["digests"]}
        check(f"digests of the segment at {s['offset']}", s["hashes"], want)
    return len(ranges)


def check_image(graph, data, expect):
    rows = list(graph.query(IMAGE))
    check("image size", sorted({int(r.size) for r in rows}), [len(data)])
    whole = {str(r.method): str(r.value).lower() for r in rows if r.method is not None}
    check("whole-image digests", whole, {m.upper(): hashlib.new(m, data).hexdigest() for m in expect["whole"]})


def check_action(graph, expect):
    rows = list(graph.query(ACTION))
    check("actions", len(rows), 1)
    for r in rows:
        check("tool", (str(r.name), str(r.version)), (expect["tool"], expect["version"]))
        start, end = r.start.toPython(), r.end.toPython()
        if not isinstance(start, datetime.datetime) or not isinstance(end, datetime.datetime) or end < start:
            problems.append(f"times: {r.start} to {r.end}")
        if not str(r.statement).startswith(expect["verdict"]):
            problems.append(f"verdict: {r.statement!r} does not begin {expect['verdict']!r}")


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        document = json.load(f)
    graph = rdflib.Graph().parse(sys.argv[1], format="json-ld")
    nodes = check_ids(document)
    if len(sys.argv) < 3:
        report(f"{len(nodes)} nodes, {len(graph)} triples")
    with open(sys.argv[2], encoding="utf-8") as f:
        expect = json.load(f)
    with open(expect["image"], "rb") as f:
        data = f.read()
    segments = check_segments(graph, data, expect)
    check_image(graph, data, expect)
    check_action(graph, expect)
    if "changed" in expect:
        check("changed segments", sorted(int(r.offset) for r in graph.query(CHANGED)), expect["changed"])
    if "explained" in expect:
        got = sorted([str(r.path), int(r.offset)] for r in graph.query(EXPLAINED))
        check("explained files", got, sorted(expect["explained"]))
    report(f"{segments} segments, {len(nodes)} nodes, {len(graph)} triples")


def report(summary):
    for p in problems:
        print(p)
    if not problems:
        print(summary)
    sys.exit(1 if problems else 0)


main()
