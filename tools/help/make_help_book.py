#!/usr/bin/env python3
"""Makes a help book from its topic table: the book's index under the help file's name (the
".chm" or ".hlp" a program opens) and beside it a folder of HTML pages, one per topic, each
holding its topic's anchor, and a contents page that lists them by section.

    make_help_book.py TABLE OUTPUT_FOLDER

The table is UTF-8 text, one record per line, fields separated by tabs; blank lines and lines
starting with "#" are left out:
    book<TAB>help file name<TAB>the book's title
    section<TAB>a heading of the contents
    topic<TAB>context number (decimal or 0x...)<TAB>title<TAB>what the window or control does
The index is the format platform/mfc/help_book.h reads."""

import html
import os
import sys


def fail(table, number, message):
    sys.exit("%s:%d: %s" % (table, number, message))


def read_table(table):
    book = None
    sections = []  # (heading, [topic])
    seen = {}
    with open(table, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            kind = fields[0]
            if kind == "book" and len(fields) == 3:
                book = (fields[1], fields[2])
            elif kind == "section" and len(fields) == 2:
                sections.append((fields[1], []))
            elif kind == "topic" and len(fields) == 4:
                if not sections:
                    fail(table, number, "a topic before any section")
                try:
                    context = int(fields[1], 0)
                except ValueError:
                    fail(table, number, "not a context number: " + fields[1])
                if context in seen:
                    fail(table, number, "context %d given twice (line %d)" % (context, seen[context]))
                seen[context] = number
                sections[-1][1].append((context, fields[2], fields[3]))
            else:
                fail(table, number, "not a record: " + line)
    if book is None:
        sys.exit(table + ": no book record")
    return book, sections


STYLE = """body { font-family: sans-serif; margin: 2em; max-width: 48em; color: #2e3436; }
h1 { font-size: 1.5em; color: #204a87; } h2 { font-size: 1.2em; color: #204a87; }
a { color: #3465a4; } .context { color: #888a85; font-size: 0.8em; }"""


def page(title, body):
    return ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<title>%s</title>\n<style>\n%s\n</style>\n</head>\n<body>\n%s</body>\n</html>\n"
            % (html.escape(title), STYLE, body))


def topic_page(context):
    return "topic-%d.html" % context


def anchor(context):
    return "topic-%d" % context


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    table, out = sys.argv[1], sys.argv[2]
    (name, title), sections = read_table(table)
    folder = os.path.splitext(name)[0] + ".help"
    pages = os.path.join(out, folder)
    os.makedirs(pages, exist_ok=True)
    index = ["ORVIA-HELP-BOOK 1", "title\t" + title, "contents\t%s/index.html" % folder]
    contents = ["<h1>%s</h1>\n" % html.escape(title)]
    for heading, topics in sections:
        contents.append("<h2>%s</h2>\n<ul>\n" % html.escape(heading))
        for context, topic_title, text in topics:
            body = ("<p><a href=\"index.html\">%s</a></p>\n<h1 id=\"%s\">%s</h1>\n<p>%s</p>\n"
                    "<p class=\"context\">Topic %d (0x%X)</p>\n"
                    % (html.escape(title), anchor(context), html.escape(topic_title),
                       html.escape(text), context, context))
            with open(os.path.join(pages, topic_page(context)), "w", encoding="utf-8") as f:
                f.write(page(topic_title + " - " + title, body))
            contents.append("<li><a href=\"%s#%s\">%s</a></li>\n"
                            % (topic_page(context), anchor(context), html.escape(topic_title)))
            index.append("topic\t%d\t%s/%s#%s\t%s" % (context, folder, topic_page(context),
                                                       anchor(context), text))
        contents.append("</ul>\n")
    with open(os.path.join(pages, "index.html"), "w", encoding="utf-8") as f:
        f.write(page(title, "".join(contents)))
    with open(os.path.join(out, name), "w", encoding="utf-8") as f:
        f.write("\n".join(index) + "\n")


if __name__ == "__main__":
    main()
