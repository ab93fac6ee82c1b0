#!/usr/bin/env python3
"""A preflight's JUnit file against its JSON document.

    report_junit_check.py DOCUMENT.json JUNIT.xml

The file must be well-formed XML (xml.etree refuses anything else) with one
test suite, one test case per check of the document in its order, a failure
exactly for each check whose status makes the verdict risky (warn) or
will-fail (fail), with the check's line as its message, a skipped element for
a skipped check, counts that agree, and the board, the image's SHA-256 and
the verdict as properties.
"""

import json
import sys
import xml.etree.ElementTree as ElementTree


def main():
    document_file, junit_file = sys.argv[1:]
    with open(document_file) as f:
        document = json.load(f)
    problems = []

    def expect(what, got, wanted):
        if got != wanted:
            problems.append(f"{what}: {got!r}, expected {wanted!r}")

    root = ElementTree.parse(junit_file).getroot()
    suites = root.findall("testsuite") if root.tag == "testsuites" else [root]
    expect("test suites", len(suites), 1)
    suite = suites[0]
    checks = document["checks"]
    cases = suite.findall("testcase")
    expect("test cases", [c.get("name") for c in cases],
           [f"{c['id']}: {c['title']}" for c in checks])
    effect = {"warn": "risky", "fail": "will-fail"}
    for case, check in zip(cases, checks):
        failures = case.findall("failure")
        skipped = case.findall("skipped")
        if check["status"] in effect:
            expect(f"{check['id']} failures", len(failures), 1)
            if failures:
                expect(f"{check['id']} failure message", failures[0].get("message"), check["line"])
                expect(f"{check['id']} failure type", failures[0].get("type"), effect[check["status"]])
        else:
            expect(f"{check['id']} failures", len(failures), 0)
        expect(f"{check['id']} skipped", len(skipped), 1 if check["status"] == "skipped" else 0)
        out = case.find("system-out")
        expect(f"{check['id']} output", out.text if out is not None else None,
               f"{check['status']}: {check['line']}")
    failing = sum(c["status"] in effect for c in checks)
    for element in (root, suite):
        expect(f"{element.tag} tests", element.get("tests"), str(len(checks)))
        expect(f"{element.tag} failures", element.get("failures"), str(failing))
    expect("skipped", suite.get("skipped"), str(sum(c["status"] == "skipped" for c in checks)))
    properties = {}
    for p in suite.findall("properties/property"):
        properties.setdefault(p.get("name"), []).append(p.get("value"))
    expect("board", properties.get("board"), [document["board"]["name"]])
    expect("image_sha256", properties.get("image_sha256"), [document["image"]["sha256"]])
    expect("image", properties.get("image"), [document["image"]["file"]])
    expect("verdict", properties.get("verdict"), [document["verdict"]])
    expect("reasons", properties.get("reason", []), [r["text"] for r in document["reasons"]])

    if problems:
        print("FAIL: " + junit_file)
        for p in problems:
            print("  " + p)
        sys.exit(1)
    print(f"{junit_file}: {len(cases)} cases, {failing} failures, verdict {document['verdict']}")


if __name__ == "__main__":
    main()
