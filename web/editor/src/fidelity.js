// Keeps Markdown the user did not touch exactly as it was written.
//
// The editor writes a document out in one canonical style. The writer instead
// remembers the source of every top-level block of the loaded text, with the
// blank lines that follow it, and which block of the loaded document it became.
// ProseMirror keeps the node objects of blocks an edit does not touch, so a
// block that is still the same object is written as its source, byte for byte.
// An edited block is written as its source with only the changed stretch
// replaced: the canonical forms of the block before and after the edit give
// the stretch, and an alignment of the old canonical form with the source says
// where it lies in the source. The result is accepted only if it reads back as
// the edited block; otherwise the block is written canonically.
//
// A loaded block whose canonical form does not read back as the same nodes,
// or does not mean what its source means (as HTML), could not be written out
// after an edit without changing what the user did not touch; remember()
// reports it. Blocks are read with the link reference definitions of the
// whole text, which stay as they were written.

import { quickDefinitions } from './definitions.js';

const maxAlignmentEdits = 400;

function isEmptyParagraph(node) {
  return node.type.name === 'paragraph' && node.childCount === 0;
}

// The common prefix and suffix lengths of two strings, not overlapping.
function commonEnds(a, b) {
  let prefix = 0;
  const limit = Math.min(a.length, b.length);
  while (prefix < limit && a[prefix] === b[prefix]) prefix += 1;
  let suffix = 0;
  while (suffix < limit - prefix && a[a.length - 1 - suffix] === b[b.length - 1 - suffix]) suffix += 1;
  return { prefix, suffix };
}

// A node as JSON with the spaces around the line breaks of its text left
// out: Markdown drops them (a paragraph line is read without its indent), and
// the editor keeps them only as they were written.
function meaning(node) {
  const strip = (json, inCode) => {
    if (json.type === 'text') {
      const code = inCode || (json.marks ?? []).some((mark) => mark.type === 'code');
      return code ? json : { ...json, text: json.text.replace(/[ \t]*\n[ \t]*/g, '\n') };
    }
    if (!json.content) return json;
    return { ...json, content: json.content.map((child) => strip(child, inCode || json.type === 'codeBlock')) };
  };
  return JSON.stringify(strip(node.toJSON(), false));
}

// Whether two nodes show the same, line-break spacing aside.
function sameMeaning(a, b) {
  return a.eq(b) || meaning(a) === meaning(b);
}

// For each character of `a`, the index of the character of `b` it is aligned
// with in a shortest edit script, or -1. Null when the two differ too much.
export function alignment(a, b) {
  const n = a.length;
  const m = b.length;
  const max = Math.min(n + m, maxAlignmentEdits);
  const offset = max + 1;
  let v = new Int32Array(2 * max + 3);
  const trace = [];
  for (let d = 0; d <= max; d += 1) {
    trace.push(v.slice());
    for (let k = -d; k <= d; k += 2) {
      let x = (k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1] : v[offset + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && a[x] === b[y]) {
        x += 1;
        y += 1;
      }
      v[offset + k] = x;
      if (x >= n && y >= m) {
        const map = new Int32Array(n).fill(-1);
        // Walk back through the trace, recording the diagonal moves.
        let cx = n;
        let cy = m;
        for (let e = d; e > 0; e -= 1) {
          const pv = trace[e];
          const ck = cx - cy;
          const prevK = (ck === -e || (ck !== e && pv[offset + ck - 1] < pv[offset + ck + 1])) ? ck + 1 : ck - 1;
          const px = pv[offset + prevK];
          const py = px - prevK;
          const sx = prevK === ck + 1 ? px : px + 1;
          const sy = sx - ck;
          while (cx > sx && cy > sy) {
            cx -= 1;
            cy -= 1;
            map[cx] = cy;
          }
          cx = px;
          cy = py;
        }
        while (cx > 0 && cy > 0) {
          cx -= 1;
          cy -= 1;
          map[cx] = cy;
        }
        return map;
      }
    }
  }
  return null;
}

export class BlockPreservingWriter {
  constructor(editor) {
    this.editor = editor;
    this.reset();
    this.cache = new WeakMap(); // node -> canonical Markdown (nodes are immutable)
    this.edited = new WeakMap(); // node -> { chunk, text } written for it last
    // What the reader makes of each top-level token of a text read(), in
    // order, so remember() need not read its blocks a second time.
    this.readNodes = null;
    const manager = editor.markdown;
    const parseToken = manager.parseToken;
    let depth = 0;
    manager.parseToken = (...args) => {
      depth += 1;
      try {
        const parsed = parseToken.apply(manager, args);
        if (depth === 1) this.readNodes?.push(parsed);
        return parsed;
      } finally {
        depth -= 1;
      }
    };
  }

  reset() {
    this.chunks = []; // { body, separator, nodes, canonical, kept }
    this.origin = new Map(); // loaded node -> { chunk, part } or { gap: chunk index or -1 }
    this.gapCount = new Map(); // chunk index (-1: before the first) -> empty paragraphs after it
    this.leading = '';
    this.newline = '\n';
    this.definitions = Object.create(null); // the loaded text's link reference definitions
    this.links = quickDefinitions(this.definitions); // the copy of them that lex() lends out
    this.linkCount = 0;
    this.exact = false;
  }

  // Whether a node is a loaded block the editor could not take in whole.
  isUnkept(node) {
    const origin = this.origin.get(node);
    return !!origin && 'chunk' in origin && !this.chunks[origin.chunk].kept;
  }

  canonical(node) {
    let text = this.cache.get(node);
    if (text === undefined) {
      text = this.editor.markdown.serialize({ type: 'doc', content: [node.toJSON()] });
      this.cache.set(node, text);
    }
    return text;
  }

  // Whether two token lists stand for the same HTML. Blocks that only the
  // editor's own readers know (task lists) have no HTML; their nodes say it all.
  sameHtml(tokens, others) {
    const render = (list) => {
      try {
        return this.editor.markdown.instance.parser(list);
      } catch {
        return null;
      }
    };
    const html = render(tokens);
    const other = render(others);
    return html === other || (html !== null && other !== null && this.htmlOf(html) === this.htmlOf(other));
  }

  // The tokens of a text read with the link reference definitions of the loaded one.
  lex(markdown) {
    const lexer = this.editor.markdown.createLexer();
    // Only a bracket can refer to a definition: a text without one needs none of them.
    if (!markdown.includes('[')) return lexer.lex(markdown);
    // Texts share one copy of the definitions instead of copying them each:
    // the lexer only ever adds to them, so a copy that kept its size is as
    // fresh as a new one, and one a text has added to is replaced. Only a
    // text with a bracket followed by a colon can define a label.
    lexer.tokens.links = this.links;
    try {
      return lexer.lex(markdown);
    } finally {
      if (markdown.includes(']:') && Object.keys(this.links).length !== this.linkCount)
        this.links = quickDefinitions(this.definitions);
    }
  }

  // HTML as the browser reads it, with entities and character references read.
  htmlOf(html) {
    try {
      const template = document.createElement('template');
      template.innerHTML = html;
      // The editor does not hold whether a list is loose (blank lines between
      // its items): an item's one paragraph reads the same either way.
      for (const item of template.content.querySelectorAll('li')) {
        const paragraphs = [...item.children].filter((child) => child.tagName === 'P');
        if (paragraphs.length === 1) paragraphs[0].replaceWith(...paragraphs[0].childNodes);
      }
      // Spaces around a line break outside preformatted text show as nothing,
      return template.innerHTML
        .split(/(<pre[\s\S]*?<\/pre>)/)
        .map((part, i) => (i % 2 ? part : part.replace(/[ \t]*\n[ \t]*/g, '\n')))
        .join('')
        // and so do line breaks next to a block.
        .replace(/\s+(?=<\/?(?:li|ul|ol|pre|blockquote|p|h[1-6]|hr|table|div)[\s>])/g, '');
    } catch {
      return null;
    }
  }

  // Top-level JSON as the editor loads it: inline content the reader leaves
  // at the top (a paragraph of just an image) goes into a paragraph.
  wrapInline(content) {
    const schema = this.editor.schema;
    const blocks = [];
    let inline = null;
    for (const item of content ?? []) {
      if (schema.nodes[item.type]?.isInline) {
        if (!inline) {
          inline = { type: 'paragraph', content: [] };
          blocks.push(inline);
        }
        inline.content.push(item);
      } else {
        inline = null;
        blocks.push(item);
      }
    }
    return blocks;
  }

  // Nodes as the editor loads them. Items the loaded document was made of
  // are its nodes (`made`).
  blocksFromJSON(content, made = null) {
    const schema = this.editor.schema;
    return this.wrapInline(content)
      .map((item) => made?.get(item) ?? schema.nodeFromJSON(item))
      .filter((node) => !isEmptyParagraph(node));
  }

  // The blocks a text reads as in this document.
  parseBlocks(markdown) {
    return this.blocksFromJSON(this.parse(this.lex(markdown)));
  }

  // The editor's nodes for tokens, as JSON. Without a lexer of their text, the
  // few readers that lex more (task items) get a fresh one when they ask.
  parse(tokens, lexer = null) {
    const manager = this.editor.markdown;
    const previous = manager.activeParseLexer;
    manager.activeParseLexer = lexer;
    try {
      return manager.parseTokens(tokens, true);
    } finally {
      manager.activeParseLexer = previous;
    }
  }

  // Reads a text as the editor's own reader does, and keeps its tokens and
  // the nodes of each for remember(). Returns the document to show, or, where
  // what was read does not fit the editor's schema (no block at all), its
  // JSON for the editor to fit in.
  read(markdown) {
    const lexer = this.editor.markdown.createLexer();
    const tokens = lexer.lex(markdown);
    this.lastRead = { markdown, tokens: [...tokens], nodes: new Map(), made: new Map() };
    this.lastRead.tokens.links = tokens.links;
    this.readNodes = [];
    let content;
    try {
      content = this.parse(tokens, lexer);
    } finally {
      // The reader parses every token but blank lines once, in order (a
      // token with blank lines at its end still counts once).
      const blocks = tokens.filter((token) => token.type !== 'space');
      if (blocks.length === this.readNodes.length)
        blocks.forEach((token, i) => {
          const parsed = this.readNodes[i];
          this.lastRead.nodes.set(token, parsed === null ? [] : [parsed].flat());
        });
      this.readNodes = null;
    }
    const json = { type: 'doc', content };
    try {
      const blocks = this.wrapInline(content);
      const doc = this.editor.schema.nodeFromJSON({ type: 'doc', content: blocks });
      if (doc.childCount === blocks.length && doc.type.validContent(doc.content)) {
        blocks.forEach((item, i) => this.lastRead.made.set(item, doc.child(i)));
        return { doc };
      }
    } catch {
      // The editor reports what it cannot read when it is given the JSON.
    }
    return { json };
  }

  // Remembers the blocks of a text that was just loaded into the editor as
  // `doc`. Returns whether every block can be written back as it was and
  // edited without losing what the editor does not show.
  remember(markdown, doc = this.editor.state.doc) {
    this.reset();
    const crlf = (markdown.match(/\r\n/g) ?? []).length;
    this.newline = crlf > 0 && crlf === (markdown.match(/\n/g) ?? []).length ? '\r\n' : '\n';

    // The lexer reads line endings as LF; `at` maps its offsets back to the
    // text, where it has other line endings.
    let lf = markdown;
    let at = null;
    if (markdown.includes('\r')) {
      lf = '';
      at = [];
      for (let i = 0; i < markdown.length; i += 1) {
        if (markdown[i] === '\r') {
          at.push(i);
          lf += '\n';
          if (markdown[i + 1] === '\n') i += 1;
        } else {
          at.push(i);
          lf += markdown[i];
        }
      }
      at.push(markdown.length);
    }

    const lastRead = this.lastRead?.markdown === markdown ? this.lastRead : null;
    let tokens = lastRead?.tokens ?? null;
    this.lastRead = null;
    try {
      tokens = tokens ?? this.editor.markdown.instance.lexer(lf);
    } catch {
      return false;
    }
    if (tokens.map((t) => t.raw).join('') !== lf) return false;

    // Top-level blocks with their source, in lexer offsets.
    const spans = [];
    let leadingEnd = 0;
    let offset = 0;
    for (const token of tokens) {
      const raw = token.raw;
      const start = offset;
      offset += raw.length;
      if (token.type === 'space' || raw.trim() === '') {
        if (spans.length) spans[spans.length - 1].end = offset;
        else leadingEnd = offset;
        continue;
      }
      // The block ends with its last line; blank lines after it separate it from the next.
      const body = raw.replace(/(\n[^\S\n]*)+$/, '');
      spans.push({ token, start, bodyEnd: start + body.length, end: offset });
    }
    const slice = at ? (from, to) => markdown.slice(at[from], at[to]) : (from, to) => markdown.slice(from, to);
    this.leading = slice(0, leadingEnd);
    // A block read on its own (to check an edit) still sees the link
    // reference definitions of the whole text.
    this.definitions = { __proto__: null, ...tokens.links };
    this.links = quickDefinitions(tokens.links);
    this.linkCount = Object.keys(this.definitions).length;

    const loaded = [];
    doc.forEach((node) => loaded.push(node));
    let exact = true;
    let position = 0;
    const takeGaps = (owner) => {
      let count = 0;
      while (position < loaded.length && isEmptyParagraph(loaded[position])) {
        this.origin.set(loaded[position], { gap: owner });
        position += 1;
        count += 1;
      }
      this.gapCount.set(owner, count);
    };
    takeGaps(-1);
    // A block written the same way twice in one text reads the same both
    // times (the reference definitions are the text's own), so it is read
    // and checked once: raw and type -> { expected, faithful, canonical }.
    const known = new Map();
    spans.forEach((span, index) => {
      const body = slice(span.start, span.bodyEnd);
      const lfBody = lf.slice(span.start, span.bodyEnd);
      const chunk = { body, separator: slice(span.bodyEnd, span.end), nodes: [], canonical: '', kept: true };
      this.chunks.push(chunk);
      const key = `${span.token.type}:${span.token.raw}`;
      let block = known.get(key);
      if (!block) {
        // The nodes of the block as read in the whole text, so references
        // resolve as they did when the editor loaded it: those the reader
        // made of it, or read again where it was not the one to read it.
        let nodes = null;
        try {
          const read = lastRead?.nodes.get(span.token);
          nodes = read ? this.blocksFromJSON(read, lastRead.made) : this.blocksFromJSON(this.parse([span.token]));
        } catch {
          nodes = null;
        }
        block = { expected: nodes, faithful: undefined, canonical: '' };
        known.set(key, block);
      }
      let expected = block.expected;
      // A block that shows nothing (a link reference definition) is kept as written.
      if (!expected || (expected.length === 0 && span.token.type !== 'def')) {
        chunk.kept = false;
        exact = false;
        expected = expected ?? [];
      }
      expected.forEach((node, part) => {
        const actual = loaded[position];
        if (!actual || isEmptyParagraph(actual)) {
          chunk.kept = false;
          exact = false;
          return;
        }
        if (!actual.eq(node)) {
          chunk.kept = false;
          exact = false;
        }
        this.origin.set(actual, { chunk: index, part });
        chunk.nodes.push(actual);
        position += 1;
      });
      if (chunk.kept && chunk.nodes.length > 0) {
        // Its nodes equal the expected ones, so they write out alike.
        if (block.faithful === undefined) {
          block.faithful = this.writesFaithfully(chunk, span.token, lfBody);
          block.canonical = chunk.canonical;
        }
        chunk.canonical = block.canonical;
        if (!block.faithful) {
          chunk.kept = false;
          exact = false;
        }
      }
      takeGaps(index);
    });
    if (position < loaded.length) exact = false;
    this.exact = exact;
    return exact;
  }

  // Whether an edited block can always be written out: its nodes in the
  // editor's own style read back as the same nodes and mean what the source
  // means, so nothing the editor does not show is lost.
  writesFaithfully(chunk, token, lfBody) {
    const canonical = chunk.nodes.map((node) => this.canonical(node));
    chunk.canonical = canonical.join('\n\n');
    if (chunk.canonical === lfBody) return true;
    const tokens = this.lex(chunk.canonical);
    const nodes = this.blocksFromJSON(this.parse(tokens));
    if (nodes.length !== chunk.nodes.length || !nodes.every((node, i) => sameMeaning(node, chunk.nodes[i]))) return false;
    return this.sameHtml(tokens, [token]);
  }

  // Text written by the editor itself uses the loaded text's line endings.
  own(text) {
    return this.newline === '\n' ? text : text.replace(/\r?\n/g, this.newline);
  }

  // The source of a loaded block with the edit that turned `before` into `node`.
  rewrite(chunk, node) {
    const after = this.canonical(node);
    const before = chunk.canonical;
    const source = chunk.body;
    if (after === before) return source;
    const common = commonEnds(before, after);
    const map = alignment(before, source);
    if (!map) return null;

    // The source positions a canonical position may stand for: from just after
    // the last aligned character before it to the next aligned character.
    const range = (position) => {
      let low = 0;
      for (let i = position - 1; i >= 0; i -= 1) {
        if (map[i] >= 0) {
          low = map[i] + 1;
          break;
        }
      }
      let high = source.length;
      for (let i = position; i < map.length; i += 1) {
        if (map[i] >= 0) {
          high = map[i];
          break;
        }
      }
      return [low, Math.max(low, high)];
    };
    const candidates = ([low, high]) => {
      const list = [];
      for (let p = low; p <= high && list.length < 12; p += 1) list.push(p);
      if (list[list.length - 1] !== high) list.push(high);
      return list;
    };
    // Where the changed stretch alone does not read back right (an edit next
    // to markup whose spelling depends on its neighbours), the stretch grows
    // to whole words on either side.
    // Common prefix lengths ending at a word start, suffix lengths starting at a word end.
    const wordEdges = (limit, atEnd) => {
      const edges = [limit];
      for (let p = limit - 1; edges.length < 4 && p > 0; p -= 1) {
        const neighbour = atEnd ? before[before.length - p] : before[p - 1];
        if (/\s/.test(neighbour)) edges.push(p);
      }
      return edges;
    };
    // Text typed where the canonical form pads (a table column that grows):
    // when the canonical change is one insertion plus padding, the source
    // keeps its own spacing and only gains the typed text.
    const removed = before.slice(common.prefix, before.length - common.suffix);
    const added = after.slice(common.prefix, after.length - common.suffix);
    const inner = removed && added ? alignment(added, removed) : null;
    if (inner) {
      const unmatched = [];
      inner.forEach((x, y) => {
        if (x < 0) unmatched.push(y);
      });
      const matched = new Set(Array.from(inner).filter((x) => x >= 0));
      const padding = [...removed].every((ch, x) => matched.has(x) || ch === ' ' || ch === '\t');
      const first = unmatched[0];
      const last = unmatched[unmatched.length - 1];
      if (padding && unmatched.length && last - first + 1 === unmatched.length) {
        const at = common.prefix + (last + 1 < added.length ? inner[last + 1] : removed.length);
        const typed = this.own(added.slice(first, last + 1));
        for (const point of candidates(range(at))) {
          const text = source.slice(0, point) + typed + source.slice(point);
          if (this.readsAs(text, node)) return text;
        }
      }
    }

    let tries = 0;
    for (const prefix of wordEdges(common.prefix, false)) {
      for (const suffix of wordEdges(common.suffix, true)) {
        const inserted = this.own(after.slice(prefix, after.length - suffix));
        // Narrowest replacements first: they keep the most of the source.
        const pairs = [];
        for (const start of candidates(range(prefix)))
          for (const end of candidates(range(before.length - suffix)))
            if (end >= start) pairs.push([start, end]);
        pairs.sort((a, b) => (a[1] - a[0]) - (b[1] - b[0]) || a[0] - b[0]);
        for (const [start, end] of pairs.slice(0, 32)) {
          const text = source.slice(0, start) + inserted + source.slice(end);
          if (this.readsAs(text, node)) return text;
          tries += 1;
          if (tries > 160) return null;
        }
      }
    }
    return null;
  }

  readsAs(text, node) {
    try {
      const nodes = this.parseBlocks(text);
      return nodes.length === 1 && sameMeaning(nodes[0], node);
    } catch {
      return false;
    }
  }

  // An edited block: the loaded block it came from, if one fits, and its text.
  writeEdited(node, candidates) {
    const previous = this.edited.get(node);
    if (previous) return previous;
    let result = null;
    for (const index of candidates) {
      const chunk = this.chunks[index];
      if (chunk.nodes.length !== 1 || !chunk.kept) continue;
      const text = this.rewrite(chunk, node);
      if (text !== null) {
        result = { chunk: index, text };
        break;
      }
    }
    // Written canonically, it still stands in the place of the first loaded
    // block it may have come from, so the blank lines and hidden blocks
    // (link definitions) after that block stay.
    if (!result) {
      const shown = candidates.find((index) => this.chunks[index].nodes.length > 0);
      result = { chunk: shown ?? -1, text: this.own(this.canonical(node)) };
    }
    this.edited.set(node, result);
    return result;
  }

  // The document as Markdown; another state of it than the editor's when given.
  write(doc = this.editor.state.doc) {
    const nodes = [];
    doc.forEach((node) => nodes.push(node));
    // The editor keeps an empty paragraph after a closing table or list for the cursor.
    while (nodes.length && isEmptyParagraph(nodes[nodes.length - 1]) && !this.origin.has(nodes[nodes.length - 1]))
      nodes.pop();

    // Runs of nodes: untouched loaded blocks, untouched blank-line paragraphs and edited or new blocks.
    const items = []; // { chunk, text } or { gap: owner }
    const taken = new Set();
    let i = 0;
    while (i < nodes.length) {
      const node = nodes[i];
      const origin = this.origin.get(node);
      if (origin && 'gap' in origin) {
        items.push({ gap: origin.gap });
        i += 1;
        continue;
      }
      if (origin) {
        const chunk = this.chunks[origin.chunk];
        // A block loaded as several nodes is written as its source only while all are there.
        const whole = chunk.nodes.every((n, k) => nodes[i - origin.part + k] === n);
        if (whole && origin.part === 0 && !taken.has(origin.chunk)) {
          taken.add(origin.chunk);
          items.push({ chunk: origin.chunk, text: chunk.body });
          i += chunk.nodes.length;
          continue;
        }
        if (whole && origin.part > 0) {
          i += 1;
          continue;
        }
        items.push({ chunk: -1, text: this.own(this.canonical(node)) });
        i += 1;
        continue;
      }
      // Edited blocks between two untouched ones came from the loaded blocks between them.
      let before = -1;
      for (let k = items.length - 1; k >= 0; k -= 1) {
        const item = items[k];
        if ('gap' in item) {
          before = item.gap;
          break;
        }
        if (item.chunk >= 0) {
          before = item.chunk;
          break;
        }
      }
      let after = this.chunks.length;
      for (let k = i + 1; k < nodes.length; k += 1) {
        const next = this.origin.get(nodes[k]);
        if (next && 'chunk' in next) {
          after = next.chunk;
          break;
        }
      }
      const candidates = [];
      for (let c = before + 1; c < after; c += 1) if (!taken.has(c)) candidates.push(c);
      const written = this.writeEdited(node, candidates);
      if (written.chunk >= 0) taken.add(written.chunk);
      items.push(written);
      i += 1;
    }

    // Loaded blocks the editor shows nothing for (link reference definitions)
    // stay after the block they followed, or at the start.
    const leadingHidden = [];
    for (let c = 0; c < this.chunks.length && this.chunks[c].nodes.length === 0; c += 1)
      if (!taken.has(c)) {
        taken.add(c);
        leadingHidden.push({ chunk: c, text: this.chunks[c].body });
      }
    let first = 0;
    while (first < items.length && items[first].gap === -1) first += 1;
    items.splice(first, 0, ...leadingHidden);
    const withHidden = [];
    for (const item of items) {
      withHidden.push(item);
      if ('gap' in item || item.chunk < 0) continue;
      for (let c = item.chunk + 1; c < this.chunks.length && this.chunks[c].nodes.length === 0; c += 1)
        if (!taken.has(c)) {
          taken.add(c);
          withHidden.push({ chunk: c, text: this.chunks[c].body });
        }
    }
    items.splice(0, items.length, ...withHidden);

    // Blank lines: a block followed by the next loaded block, with the same
    // blank-line paragraphs between them as when loaded, keeps its separator.
    let out = '';
    let last = null; // the last written block item
    let gapsSinceLast = 0;
    let leadingGaps = 0;
    const blank = this.own('\n\n');
    for (const item of items) {
      if ('gap' in item) {
        if (last) gapsSinceLast += 1;
        else leadingGaps += 1;
        continue;
      }
      if (!last) {
        if (item.chunk === 0 && leadingGaps === this.gapCount.get(-1)) out += this.leading;
        else out += blank.repeat(leadingGaps);
      } else if (last.chunk >= 0 && item.chunk === last.chunk + 1 && gapsSinceLast === this.gapCount.get(last.chunk)) {
        out += this.chunks[last.chunk].separator;
      } else {
        out += blank.repeat(1 + gapsSinceLast);
      }
      out += item.text;
      last = item;
      gapsSinceLast = 0;
    }
    if (last && last.chunk === this.chunks.length - 1 && gapsSinceLast === this.gapCount.get(last.chunk))
      out += this.chunks[last.chunk].separator;
    else if (!last && leadingGaps === this.gapCount.get(-1) && this.chunks.length === 0)
      out += this.leading;
    return out;
  }
}
