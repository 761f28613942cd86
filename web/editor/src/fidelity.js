// Keeps Markdown the user did not touch exactly as it was written. The editor
// writes a document out in one canonical style; a block whose canonical form
// equals that of a block of the loaded text is written as the loaded text
// instead, with the blank lines that followed it. So saving without edits
// changes nothing, and an edit rewrites only the blocks it touched.

function isEmptyParagraph(node) {
  return node.type.name === 'paragraph' && node.childCount === 0;
}

export class BlockPreservingWriter {
  constructor(editor) {
    this.editor = editor;
    this.chunks = []; // { body, separator } of each top-level block of the loaded text
    this.byCanonical = new Map(); // canonical Markdown -> indices into chunks
    this.leading = '';
    this.cache = new WeakMap(); // document node -> canonical Markdown (nodes are immutable)
  }

  canonical(node) {
    let text = this.cache.get(node);
    if (text === undefined) {
      text = this.editor.markdown.serialize({ type: 'doc', content: [node.toJSON()] });
      this.cache.set(node, text);
    }
    return text;
  }

  // Remembers the top-level blocks of a text that was just loaded.
  remember(markdown) {
    this.chunks = [];
    this.byCanonical = new Map();
    this.leading = '';
    const manager = this.editor.markdown;
    let tokens;
    try {
      tokens = manager.instance.lexer(markdown);
    } catch {
      return;
    }
    if (tokens.map((t) => t.raw).join('') !== markdown) return;
    for (const token of tokens) {
      const raw = token.raw;
      const body = raw.replace(/\s+$/, '');
      const tail = raw.slice(body.length);
      if (token.type === 'space' || body === '') {
        if (this.chunks.length) this.chunks[this.chunks.length - 1].separator += raw;
        else this.leading += raw;
        continue;
      }
      this.chunks.push({ body, separator: tail });
    }
    this.chunks.forEach((chunk, index) => {
      let text;
      try {
        const json = manager.parse(chunk.body);
        text = manager.serialize(json);
      } catch {
        return;
      }
      if (!this.byCanonical.has(text)) this.byCanonical.set(text, []);
      this.byCanonical.get(text).push(index);
    });
  }

  // The document as Markdown.
  write() {
    const nodes = [];
    this.editor.state.doc.forEach((node) => nodes.push(node));
    // The editor keeps an empty paragraph after a closing table or list for the cursor.
    while (nodes.length && isEmptyParagraph(nodes[nodes.length - 1])) nodes.pop();

    const used = new Set();
    const pick = (text, previous) => {
      const candidates = this.byCanonical.get(text);
      if (!candidates) return -1;
      if (candidates.includes(previous + 1) && !used.has(previous + 1)) return previous + 1;
      return candidates.find((i) => !used.has(i)) ?? -1;
    };

    let out = '';
    let previous = -1;
    let previousOriginal = false;
    nodes.forEach((node, position) => {
      const text = this.canonical(node);
      const index = pick(text, previous);
      if (position === 0) {
        if (index === 0) out += this.leading;
      } else if (previousOriginal && index === previous + 1) {
        out += this.chunks[previous].separator;
      } else {
        out += '\n\n';
      }
      if (index >= 0) {
        used.add(index);
        out += this.chunks[index].body;
        previous = index;
        previousOriginal = true;
      } else {
        out += text;
        previousOriginal = false;
      }
    });
    if (previousOriginal && previous === this.chunks.length - 1) out += this.chunks[previous].separator;
    return out;
  }
}
