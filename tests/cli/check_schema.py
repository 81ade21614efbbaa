#!/usr/bin/env python3
"""check_schema.py SCHEMA RECORDS: every line of RECORDS is one JSON record that SCHEMA accepts.
Prints each line that is not, with why, and ends with status 1 then; 2 for a schema that is no
valid JSON Schema."""
import json
import sys

import jsonschema


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    validator_class = jsonschema.validators.validator_for(schema)
    try:
        validator_class.check_schema(schema)
    except jsonschema.exceptions.SchemaError as e:
        print("the schema is not valid: %s" % e.message)
        return 2
    validator = validator_class(schema)
    failed = 0
    with open(sys.argv[2], encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            try:
                record = json.loads(line)
            except ValueError as e:
                print("line %d is no JSON (%s): %s" % (number, e, line.rstrip()))
                failed += 1
                continue
            errors = sorted(validator.iter_errors(record), key=lambda e: list(e.path))
            if errors:
                failed += 1
                print("line %d: %s" % (number, line.rstrip()))
                for e in errors:
                    print("  at %s: %s" % ("/".join(map(str, e.path)) or "(top)", e.message))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
