#!/usr/bin/env python3
"""check-doc-links.py ROOT: every relative link of every Markdown file under
ROOT (an unpacked or installed package) names a file that exists inside ROOT.

Links are [text](target), ![alt](target) and reference definitions
[name]: target, outside code blocks and code spans; web addresses and
anchors of the page itself are not files. Prints each broken link as
FILE:LINE: TARGET and exits 1 if there is one, 2 on a usage error."""
import os
import re
import sys

INLINE = re.compile(r'!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)')
REFERENCE = re.compile(r'^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+"[^"]*")?\s*$')
CODE_SPAN = re.compile(r'(`+).*?\1')


def links(path):
    fenced = None
    with open(path, encoding='utf-8') as text:
        for number, line in enumerate(text, 1):
            fence = re.match(r'^\s{0,3}(```+|~~~+)', line)
            if fence:
                if fenced is None:
                    fenced = fence.group(1)[0]
                elif fence.group(1)[0] == fenced:
                    fenced = None
                continue
            if fenced is not None:
                continue
            line = CODE_SPAN.sub('', line)
            for match in INLINE.finditer(line):
                yield number, match.group(1)
            match = REFERENCE.match(line)
            if match:
                yield number, match.group(1)


def main():
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        print('usage: check-doc-links.py ROOT', file=sys.stderr)
        return 2
    root = os.path.realpath(sys.argv[1])
    pages = broken = checked = 0
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith('.md'):
                continue
            page = os.path.join(folder, name)
            pages += 1
            for number, target in links(page):
                if re.match(r'^[A-Za-z][A-Za-z0-9+.-]*:', target) or target.startswith('#'):
                    continue  # a web address, mailto:, or a place on this page
                checked += 1
                file = target.split('#', 1)[0]
                resolved = os.path.realpath(os.path.join(folder, file))
                inside = resolved == root or resolved.startswith(root + os.sep)
                if not inside or not os.path.exists(resolved):
                    where = os.path.relpath(page, root)
                    print(f'{where}:{number}: {target} ' +
                          ('leads out of the package' if not inside else 'is not in the package'))
                    broken += 1
    if pages == 0:
        print(f'no Markdown file under {root}')
        return 1
    print(f'{checked} relative links of {pages} Markdown files: {broken} broken')
    return 1 if broken else 0


if __name__ == '__main__':
    sys.exit(main())
