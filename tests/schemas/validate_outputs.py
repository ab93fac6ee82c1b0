#!/usr/bin/env python3
"""Validates the tools' JSON outputs against the schemas kept in schemas/.

  validate_outputs.py SCHEMA_DIR [--cover SCHEMA:KEY]... [--only SCHEMA]...
                      [--skip SCHEMA]... SCHEMA:OUTPUT...

SCHEMA is a schema's file name without ".schema.json" (kovsim-report), OUTPUT
a JSON file that tool wrote. Besides each output against its schema, it
checks the schemas themselves: each is a valid draft 2020-12 schema; every
property has a description and a type; every object is closed
(additionalProperties false), so an output key that the schema does not
describe fails; the definitions the family shares are the same in every
schema; and every property a schema describes turns up in some output, so
that a key an output no longer has fails too. --cover SCHEMA:KEY asks that
the outputs show every value the schema's enum for that top-level KEY
allows. Every schema in SCHEMA_DIR must have outputs, but those that another
test validates: --only SCHEMA takes the outputs of the schemas named alone,
--skip SCHEMA leaves that schema's outputs to another test.
"""
import json
import pathlib
import sys

import jsonschema

Validator = jsonschema.Draft202012Validator
SHARED_DEFS = ("tool", "sha256", "address")
TYPED_BY = ("type", "const", "enum", "$ref", "anyOf")

problems = []


def problem(text):
    problems.append(text)


def walk_properties(schema, root, path, visit):
    """Calls visit(path, subschema) for every property the schema describes,
    following local $refs and array items; path elements are key names and
    "[]" for an array's items."""
    if "$ref" in schema:
        ref = schema["$ref"]
        if not ref.startswith("#/$defs/"):
            problem(f"{'.'.join(path)}: $ref {ref} leaves the schema (schemas are self-contained)")
            return
        walk_properties(root["$defs"][ref[len("#/$defs/"):]], root, path, visit)
    if "items" in schema:
        walk_properties(schema["items"], root, path + ("[]",), visit)
    for alternative in schema.get("anyOf", []):
        walk_properties(alternative, root, path, visit)
    for key, sub in schema.get("properties", {}).items():
        visit(path + (key,), sub)
        walk_properties(sub, root, path + (key,), visit)


def check_schema_documented(name, schema):
    def visit(path, sub):
        where = f"{name}: {'.'.join(path)}"
        if not sub.get("description"):
            problem(f"{where} has no description")
        if not any(k in sub for k in TYPED_BY):
            problem(f"{where} has no type")

    def closed(node, where):
        if isinstance(node, dict):
            if "properties" in node and node.get("additionalProperties") is not False:
                problem(f"{name}: {where} is not closed (additionalProperties false)")
            for key, sub in node.items():
                if key not in ("if", "then", "else", "not"):
                    closed(sub, f"{where}/{key}")
        elif isinstance(node, list):
            for i, sub in enumerate(node):
                closed(sub, f"{where}/{i}")

    walk_properties(schema, schema, (), visit)
    closed(schema, "#")
    for key, sub in schema.get("$defs", {}).items():
        if not sub.get("description"):
            problem(f"{name}: $defs/{key} has no description")


def seen_paths(value, path, found):
    if isinstance(value, dict):
        for key, sub in value.items():
            found.add(path + (key,))
            seen_paths(sub, path + (key,), found)
    elif isinstance(value, list):
        for sub in value:
            seen_paths(sub, path + ("[]",), found)


def main(argv):
    schema_dir = pathlib.Path(argv[1])
    covers, pairs, only, skip = [], [], [], []
    args = iter(argv[2:])
    for arg in args:
        if arg == "--cover":
            covers.append(next(args).split(":", 1))
        elif arg == "--only":
            only.append(next(args))
        elif arg == "--skip":
            skip.append(next(args))
        else:
            pairs.append(arg.split(":", 1))

    schemas = {}
    for file in sorted(schema_dir.glob("*.schema.json")):
        name = file.name[: -len(".schema.json")]
        schema = json.loads(file.read_text())
        try:
            Validator.check_schema(schema)
        except jsonschema.SchemaError as error:
            problem(f"{file.name} is no valid schema: {error.message}")
            continue
        schemas[name] = schema
        check_schema_documented(name, schema)
        version = schema["properties"]["schema"].get("const", "")
        if not version.startswith(f"kovrom/{name}/") or not schema.get("$id", "").endswith(
            ":" + version.rsplit("/", 1)[-1]
        ):
            problem(f"{file.name}: its 'schema' const {version!r} and $id do not name it")
    if not schemas:
        problem(f"no schemas in {schema_dir}")
    for key in SHARED_DEFS:
        forms = {json.dumps(s["$defs"][key], sort_keys=True) for s in schemas.values() if key in s.get("$defs", {})}
        if len(forms) > 1:
            problem(f"$defs/{key} differs between the schemas")

    outputs = {name: [] for name in schemas if (not only or name in only) and name not in skip}
    for name, file in pairs:
        if name not in outputs:
            problem(f"{file}: no schema {name} among those this run validates")
            continue
        document = json.loads(pathlib.Path(file).read_text())
        outputs[name].append(document)
        try:
            errors = sorted(Validator(schemas[name]).iter_errors(document), key=str)
        except jsonschema.RefResolutionError as error:
            problem(f"{file} against {name}: {error}")
            continue
        for error in errors:
            path = "/".join(str(p) for p in error.absolute_path) or "(top)"
            message = error.message if len(error.message) < 300 else error.message[:300] + "..."
            problem(f"{file} against {name}: at {path}: {message}")

    for name, documents in outputs.items():
        if not documents:
            problem(f"schema {name} has no output to validate")
            continue
        found = set()
        for document in documents:
            seen_paths(document, (), found)
        described = set()
        walk_properties(schemas[name], schemas[name], (), lambda path, sub: described.add(path))
        for path in sorted(described - found):
            problem(f"{name}: no output shows {'.'.join(path)}")
    for name, key in covers:
        allowed = schemas[name]["properties"][key]["enum"]
        shown = {json.dumps(d.get(key)) for d in outputs[name]}
        for value in allowed:
            if json.dumps(value) not in shown:
                problem(f"{name}: no output has {key} {value!r}")

    for text in problems:
        print("FAIL:", text)
    count = sum(len(d) for d in outputs.values())
    print(f"{count} outputs against {len(schemas)} schemas: "
          + ("valid" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
