"""Reads a news feed with an independent parser (feedparser) and prints what
a feed reader sees, one fact a line, for the builder's end-to-end tests:

    bozo <0|1> <parser's complaint>
    feed <id> <self link>
    entry <id> <link> <updated> <number of content parts> <paragraphs in the content>
"""
import sys

import feedparser

feed = feedparser.parse(sys.argv[1])
print("bozo", int(bool(feed.bozo)), repr(feed.get("bozo_exception", "")))
self_link = next((l.href for l in feed.feed.get("links", []) if l.get("rel") == "self"), "")
print("feed", feed.feed.get("id", ""), self_link)
for e in feed.entries:
    contents = e.get("content", [])
    paragraphs = sum(c.value.count("<p>") for c in contents)
    print("entry", e.get("id", ""), e.get("link", ""), e.get("updated", ""), len(contents), paragraphs)
