#!/usr/bin/env python3
"""Generates the C++ text catalogue from catalogue.tsv.

Usage: generate_catalogue.py <catalogue.tsv> <out-dir>
Writes <out-dir>/OstrelKit/Strings/Catalogue.h and Catalogue.cpp.

Rows: namespace, name, kind, args, text, singular, body (tab-separated; \\n, \\t and \\\\ escapes).
Kinds:
  text       looked up once, kept for the life of the process
  plain      never looked up
  lookup     looked up at every call (the pieces of text-per-case helpers)
  record     a title and a body looked up together once (QuietStateContent)
  format     a key with %lld / %@ placeholders, filled at every call
  plural     a count text: `singular` for exactly 1, `text` (with %lld) otherwise
  list       one looked-up item of an ordered list built once (rows in order)
  map        one looked-up value of a table built once; `args` holds the table's key
  plainlist  one item of an ordered list that is never looked up
A name with a dot (helper.piece) is a piece of a hand-written helper; it is emitted as
Keys::helper_piece in its namespace.
"""
import os
import re
import sys

KINDS = {'text', 'plain', 'lookup', 'record', 'format', 'plural', 'list', 'map', 'plainlist'}
IDENT = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')
PLACEHOLDER = re.compile(r'%(?:(\d+)\$)?(lld|@|%)')


class CatalogueError(Exception):
    pass


def unescape(s):
    out = []
    i = 0
    while i < len(s):
        c = s[i]
        if c == '\\' and i + 1 < len(s):
            n = s[i + 1]
            out.append({'n': '\n', 't': '\t', '\\': '\\'}.get(n, '\\' + n))
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def placeholders(text):
    return [m.group(2) for m in PLACEHOLDER.finditer(text) if m.group(2) != '%']


def parse_args(spec):
    args = []
    for part in [p.strip() for p in spec.split(',') if p.strip()]:
        kind, _, name = part.partition(' ')
        if kind not in ('int', 'text') or not IDENT.match(name):
            raise CatalogueError(f'bad argument "{part}"')
        args.append((kind, name))
    return args


def read_rows(path):
    rows = []
    with open(path, encoding='utf-8') as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            cols = line.split('\t')
            if len(cols) != 7:
                raise CatalogueError(f'{path}:{lineno}: expected 7 columns, found {len(cols)}')
            ns, name, kind, args, text, singular, body = cols
            rows.append(dict(line=lineno, ns=ns, name=name, kind=kind, args=args, text=unescape(text),
                             singular=unescape(singular), body=unescape(body)))
    return rows


def check(rows):
    """Validates every row and folds repeated rows of one entry together."""
    entries = {}
    order = []
    for r in rows:
        where = f'line {r["line"]} ({r["ns"]}::{r["name"]})'
        if r['kind'] not in KINDS:
            raise CatalogueError(f'{where}: unknown kind {r["kind"]}')
        for part in r['ns'].split('.'):
            if not IDENT.match(part):
                raise CatalogueError(f'{where}: bad namespace')
        base, _, piece = r['name'].partition('.')
        if not IDENT.match(base) or (piece and not IDENT.match(piece)):
            raise CatalogueError(f'{where}: bad name')
        kind = r['kind']
        if kind in ('format', 'plural'):
            args = parse_args(r['args'])
            wanted = ['lld' if a[0] == 'int' else '@' for a in args]
            if placeholders(r['text']) != wanted:
                raise CatalogueError(f'{where}: placeholders {placeholders(r["text"])} do not match arguments {wanted}')
            if kind == 'plural':
                if wanted != ['lld']:
                    raise CatalogueError(f'{where}: a count text takes exactly one integer')
                if not r['singular'] or placeholders(r['singular']):
                    raise CatalogueError(f'{where}: a count text needs a singular key without placeholders')
            r['parsed_args'] = args
        elif kind != 'map' and r['args']:
            raise CatalogueError(f'{where}: only format, plural and map rows take arguments')
        if kind != 'plural' and r['singular']:
            raise CatalogueError(f'{where}: only count texts have a singular key')
        if kind != 'record' and r['body']:
            raise CatalogueError(f'{where}: only records have a body')
        if kind in ('list', 'plainlist', 'map'):
            key = (r['ns'], r['name'])
            if key in entries and entries[key]['kind'] != kind:
                raise CatalogueError(f'{where}: one name with two kinds')
            if key not in entries:
                entries[key] = dict(r, items=[])
                order.append(key)
            if kind == 'map' and any(k == r['args'] for k, _ in entries[key]['items']):
                raise CatalogueError(f'{where}: map key "{r["args"]}" twice')
            entries[key]['items'].append((r['args'], r['text']))
            continue
        key = (r['ns'], r['name'])
        if key in entries:
            e = entries[key]
            same = all(e[f] == r[f] for f in ('kind', 'args', 'text', 'singular', 'body'))
            if not same:
                raise CatalogueError(f'{where}: the name stands for two different texts')
            continue
        entries[key] = r
        order.append(key)
    return [entries[k] for k in order]


def cstr(s):
    out = ['"']
    for ch in s:
        if ch == '\\':
            out.append('\\\\')
        elif ch == '"':
            out.append('\\"')
        elif ch == '\n':
            out.append('\\n')
        elif ch == '\t':
            out.append('\\t')
        else:
            out.append(ch)
    out.append('"')
    return ''.join(out)


def cpp_name(e):
    base, _, piece = e['name'].partition('.')
    return f'{base}_{piece}' if piece else base


def params(e):
    return ', '.join(('qint64 ' if k == 'int' else 'const QString &') + n for k, n in e.get('parsed_args', []))


def decl(e):
    n = cpp_name(e)
    k = e['kind']
    if k == 'text':
        return f'const QString &{n}();'
    if k in ('plain', 'lookup'):
        return f'QString {n}();'
    if k == 'record':
        return f'const QuietStateContent &{n}();'
    if k in ('format', 'plural'):
        return f'QString {n}({params(e)});'
    if k in ('list', 'plainlist'):
        return f'const QStringList &{n}();'
    if k == 'map':
        return f'const QHash<QString, QString> &{n}();'
    raise AssertionError(k)


def definition(e, qual):
    n = qual + cpp_name(e)
    k = e['kind']
    t = cstr(e['text'])
    if k == 'text':
        return f'const QString &{n}()\n{{\n    static const QString text = TextLookup::localizedText({t});\n    return text;\n}}\n'
    if k == 'plain':
        return f'QString {n}()\n{{\n    return QStringLiteral({t});\n}}\n'
    if k == 'lookup':
        return f'QString {n}()\n{{\n    return TextLookup::localizedText({t});\n}}\n'
    if k == 'record':
        return (f'const QuietStateContent &{n}()\n{{\n'
                f'    static const QuietStateContent content = TextLookup::record({t}, {cstr(e["body"])});\n'
                f'    return content;\n}}\n')
    if k == 'format':
        vals = ', '.join(f'TextLookup::Arg({a})' for _, a in e['parsed_args'])
        return f'QString {n}({params(e)})\n{{\n    return TextLookup::format({t}, {{{vals}}});\n}}\n'
    if k == 'plural':
        a = e['parsed_args'][0][1]
        return f'QString {n}({params(e)})\n{{\n    return TextLookup::plural({a}, {cstr(e["singular"])}, {t});\n}}\n'
    if k == 'list':
        items = ', '.join(f'TextLookup::localizedText({cstr(v)})' for _, v in e['items'])
        return f'const QStringList &{n}()\n{{\n    static const QStringList items{{{items}}};\n    return items;\n}}\n'
    if k == 'plainlist':
        items = ', '.join(f'QStringLiteral({cstr(v)})' for _, v in e['items'])
        return f'const QStringList &{n}()\n{{\n    static const QStringList items{{{items}}};\n    return items;\n}}\n'
    if k == 'map':
        items = ', '.join(f'{{QStringLiteral({cstr(key)}), TextLookup::localizedText({cstr(v)})}}' for key, v in e['items'])
        return (f'const QHash<QString, QString> &{n}()\n{{\n    static const QHash<QString, QString> table{{{items}}};\n'
                f'    return table;\n}}\n')
    raise AssertionError(k)


def registry_rows(e, qual):
    """Rows of the entry table, one per reachable item: data read by CatalogueEntry::read."""
    n = qual + cpp_name(e)
    k = e['kind']
    ns, name = cstr(e['ns']), cstr(e['name'])
    if k == 'text':
        return [f'{{{ns}, {name}, "{k}", "", {{.text = &{n}}}}},']
    if k in ('plain', 'lookup'):
        return [f'{{{ns}, {name}, "{k}", "", {{.value = &{n}}}}},']
    if k == 'record':
        return [f'{{{ns}, {name}, "record", "", {{.record = &{n}}}}},']
    if k in ('format', 'plural'):
        # The only entries with arguments of their own shape: a function each.
        conv = []
        for i, (kind, _) in enumerate(e['parsed_args']):
            conv.append(f'a.value({i}).toLongLong()' if kind == 'int' else f'a.value({i})')
        return [f'{{{ns}, {name}, "{k}", "", {{.filled = [](const QStringList &a) {{ return {n}({", ".join(conv)}); }}}}}},']
    if k in ('list', 'plainlist'):
        return [f'{{{ns}, {name}, "{k}", "{i}", {{.list = &{n}}}}},' for i in range(len(e['items']))]
    if k == 'map':
        return [f'{{{ns}, {name}, "map", {cstr(key)}, {{.table = &{n}}}}},' for key, _ in e['items']]
    raise AssertionError(k)


def generate(entries):
    by_ns = {}
    for e in entries:
        by_ns.setdefault(e['ns'], []).append(e)

    h = ['// Generated from OstrelKit/Strings/catalogue.tsv by generate_catalogue.py. Do not edit.',
         '#pragma once', '',
         '#include "OstrelKit/Strings/QuietStateContent.h"', '',
         '#include <QtCore/QHash>', '#include <QtCore/QString>', '#include <QtCore/QStringList>', '',
         '#include <vector>', '',
         'namespace ostrel::Strings {', '']
    c = ['// Generated from OstrelKit/Strings/catalogue.tsv by generate_catalogue.py. Do not edit.',
         '#include "OstrelKit/Strings/Catalogue.h"', '',
         '#include "OstrelKit/Strings/TextLookup.h"', '',
         '#include <iterator>', '#include <string_view>', '',
         'namespace ostrel::Strings {', '']
    registry = []
    for ns, es in by_ns.items():
        parts = ns.split('.')
        opening = ' { '.join(f'namespace {p}' for p in parts) + ' {'
        closing = '}' * len(parts)
        h.append(opening)
        plain = [e for e in es if '.' not in e['name']]
        pieces = [e for e in es if '.' in e['name']]
        for e in plain:
            h.append(decl(e))
        if pieces:
            h.append('namespace Keys {')
            for e in pieces:
                h.append(decl(e))
            h.append('} // namespace Keys')
        h.append(closing + f' // namespace {ns}')
        h.append('')
        qual = '::'.join(parts) + '::'
        for e in plain:
            c.append(definition(e, qual))
            registry.extend(registry_rows(e, qual))
        for e in pieces:
            c.append(definition(e, qual + 'Keys::'))
            registry.extend(registry_rows(e, qual + 'Keys::'))

    h += ['// Every entry of the catalogue, for checks against the data file.',
          'struct CatalogueEntry {',
          '    const char *nameSpace;',
          '    const char *name;',
          '    const char *kind;',
          '    QString item; // position of a list item, key of a table value; empty otherwise',
          '    // The entry\'s function, by its shape (the kind says which).',
          '    union Source {',
          '        const QString &(*text)();',
          '        QString (*value)();',
          '        const QuietStateContent &(*record)();',
          '        QString (*filled)(const QStringList &arguments);',
          '        const QStringList &(*list)();',
          '        const QHash<QString, QString> &(*table)();',
          '    } source;',
          '    // What the entry gives for these arguments (the texts of a format or count entry).',
          '    QStringList read(const QStringList &arguments) const;',
          '};', '',
          'const std::vector<CatalogueEntry> &catalogueEntries();', '',
          '} // namespace ostrel::Strings', '']
    # The entries are a table of constant data read by one loop: code for each entry (a function
    # filling its record) made this the slowest unit of the kit to compile.
    c += ['namespace {', '',
          'struct CatalogueRow {',
          '    const char *nameSpace;',
          '    const char *name;',
          '    const char *kind;',
          '    const char *item;',
          '    CatalogueEntry::Source source;',
          '};', '',
          'constexpr CatalogueRow kCatalogueRows[] = {']
    c += ['    ' + r for r in registry]
    c += ['};', '',
          '} // namespace', '',
          'QStringList CatalogueEntry::read(const QStringList &arguments) const',
          '{',
          '    const std::string_view shape = kind;',
          '    if (shape == "text")',
          '        return {source.text()};',
          '    if (shape == "plain" || shape == "lookup")',
          '        return {source.value()};',
          '    if (shape == "record") {',
          '        const QuietStateContent &content = source.record();',
          '        return {content.title, content.body};',
          '    }',
          '    if (shape == "format" || shape == "plural")',
          '        return {source.filled(arguments)};',
          '    if (shape == "list" || shape == "plainlist")',
          '        return {source.list().value(item.toInt())};',
          '    return {source.table().value(item)};',
          '}', '',
          'const std::vector<CatalogueEntry> &catalogueEntries()', '{',
          '    static const std::vector<CatalogueEntry> entries = [] {',
          '        std::vector<CatalogueEntry> all;',
          '        all.reserve(std::size(kCatalogueRows));',
          '        for (const CatalogueRow &row : kCatalogueRows)',
          '            all.push_back({row.nameSpace, row.name, row.kind, QString::fromUtf8(row.item), row.source});',
          '        return all;', '    }();', '    return entries;', '}', '', '} // namespace ostrel::Strings', '']
    return '\n'.join(h), '\n'.join(c)


def write(path, content):
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write(content)
    os.replace(tmp, path)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        entries = check(read_rows(argv[1]))
    except CatalogueError as err:
        print(f'generate_catalogue: {err}', file=sys.stderr)
        return 1
    header, source = generate(entries)
    out = os.path.join(argv[2], 'OstrelKit', 'Strings')
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, 'Catalogue.h'), header)
    write(os.path.join(out, 'Catalogue.cpp'), source)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
