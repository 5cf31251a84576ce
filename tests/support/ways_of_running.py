# SPDX-License-Identifier: MIT
"""The table of ways of running in docs/architecture.md, read for the tests
that hold each of its rows: the headless and window rows
(tests/ways_of_running/), the page's rows (tests/browser/)."""

import os
import re

ARCHITECTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "architecture.md")



def score_table(*entries):
    """A score file of the game's 147 bytes: its header and the table."""
    data = b"".join(name.ljust(10).encode() + score.to_bytes(4, "little") for name, score in entries)
    return b"\xfd\x00\x00\x00\x00\x8c\x00" + data + bytes(140 - len(data))


# The score files the rows are tried with: a table, the same with bytes after
# it that are none of it (a save writes the table alone), and one too short
# for its header ("Bad file mode").
TABLE = score_table(("ANNA", 900), ("BO", 20))
LONGER = TABLE + b"-after-"
DAMAGED = b"\xfd\x00\x00"

COLUMNS = ("way of running", "started as", "reads the score file", "may create or write it", "outputs allowed",
           "how it ends", "exit statuses", "which keys act")


class Row:
    def __init__(self, cells):
        self.cells = dict(zip(COLUMNS, cells))
        self.name = self.cells["way of running"].strip("`")

    def yes(self, column):
        """Whether a score-file column begins with "yes" (else it begins with "no")."""
        word = self.cells[column].split()[0].rstrip(",:;")
        if word not in ("yes", "no"):
            raise ValueError(f"the row {self.name!r}: {column!r} begins with neither yes nor no")
        return word == "yes"

    def reads_scores(self):
        return self.yes("reads the score file")

    def writes_scores(self):
        return self.yes("may create or write it")

    def outputs(self):
        """The options in backquotes of "outputs allowed"; "stdout" where it may print."""
        cell = self.cells["outputs allowed"]
        named = set(re.findall(r"`(--[a-z-]+)`", cell))
        if "stdout" in cell:
            named.add("stdout")
        return named

    def keys(self):
        """The keys in backquotes of "which keys act", in the order named."""
        return re.findall(r"`([A-Za-z]+)`", self.cells["which keys act"])

    def statuses(self):
        """The exit statuses, the usual end's first; none for the page, which stays."""
        return [int(n) for n in re.findall(r"\b\d+\b", self.cells["exit statuses"])]


def rows(path=ARCHITECTURE):
    """Every row of the table under "## Ways of running", by name."""
    with open(path) as f:
        text = f.read()
    section = text.split("## Ways of running", 1)[1].split("\n## ", 1)[0]
    table = [line for line in section.splitlines() if line.startswith("|")]
    header = [cell.strip() for cell in table[0].strip("|").split("|")]
    if tuple(header) != COLUMNS:
        raise ValueError(f"the table's columns are {header}, not {list(COLUMNS)}")
    found = {}
    for line in table[2:]:
        row = Row([cell.strip() for cell in line.strip().strip("|").split("|")])
        found[row.name] = row
    return found
