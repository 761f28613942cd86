// Markdown the editor has no rich form for is kept as it was written: inline
// HTML tags and linked images become inline chips, HTML blocks become blocks,
// each showing its source and written back unchanged. The user sees them, can
// delete or move them, but does not edit inside them.
import { Node } from '@tiptap/core';
import CodeBlock from '@tiptap/extension-code-block';
import HardBreak from '@tiptap/extension-hard-break';
import Heading from '@tiptap/extension-heading';

export const RawInline = Node.create({
  name: 'rawInline',
  inline: true,
  group: 'inline',
  atom: true,
  selectable: true,
  markdownTokenName: 'rawInline',
  addAttributes() {
    return { raw: { default: '' } };
  },
  parseHTML() {
    return [{ tag: 'span[data-raw-markdown]', getAttrs: (el) => ({ raw: el.getAttribute('data-raw-markdown') ?? '' }) }];
  },
  renderHTML({ node }) {
    return ['span', { 'data-raw-markdown': node.attrs.raw, class: 'raw-markdown', contenteditable: 'false' }, node.attrs.raw];
  },
  parseMarkdown: (token) => ({ type: 'rawInline', attrs: { raw: token.raw } }),
  renderMarkdown: (node) => node.attrs?.raw ?? '',
});

export const RawBlock = Node.create({
  name: 'rawBlock',
  group: 'block',
  atom: true,
  selectable: true,
  markdownTokenName: 'html',
  addAttributes() {
    return { raw: { default: '' } };
  },
  parseHTML() {
    return [{ tag: 'div[data-raw-markdown]', getAttrs: (el) => ({ raw: el.getAttribute('data-raw-markdown') ?? '' }) }];
  },
  renderHTML({ node }) {
    return ['div', { 'data-raw-markdown': node.attrs.raw, class: 'raw-markdown', contenteditable: 'false' }, node.attrs.raw];
  },
  parseMarkdown: (token) => {
    const raw = (token.raw ?? '').replace(/\s+$/, '');
    return raw ? { type: 'rawBlock', attrs: { raw } } : null;
  },
  renderMarkdown: (node) => node.attrs?.raw ?? '',
});

// A line break inside a paragraph stays a plain line break in its text, as it
// was written; only Shift+Enter makes a hard break.
export const SoftBreakingHardBreak = HardBreak.extend({ linebreakReplacement: false });

// A heading whose text ends in number signs would lose them as a closing
// sequence; one of more than one line is underlined (a setext heading).
export const EscapingHeading = Heading.extend({
  renderMarkdown(node, helpers, context) {
    const level = node.attrs?.level ?? 1;
    const text = node.content ? helpers.renderChildren(node.content) : '';
    if (level <= 2 && text.includes('\n')) return `${text}\n${level === 1 ? '===' : '---'}`;
    const written = this.parent?.(node, helpers, context) ?? '';
    return written.replace(/(\s)(#+)(\s*)$/, '$1\\$2$3');
  },
});

// A code block is fenced with more backticks than any fence inside it, and
// with tildes when its language holds a backtick, so it ends where it should.
export const FencingCodeBlock = CodeBlock.extend({
  renderMarkdown(node, helpers) {
    const language = node.attrs?.language || '';
    const code = node.content ? helpers.renderChildren(node.content) : '';
    const mark = language.includes('`') ? '~' : '`';
    const runs = code.match(mark === '`' ? /^ {0,3}`{3,}/gm : /^ {0,3}~{3,}/gm) ?? [];
    const fence = mark.repeat(Math.max(3, ...runs.map((run) => run.trim().length + 1)));
    return code === '' && !node.content?.length ? `${fence}${language}\n${fence}` : `${fence}${language}\n${code}\n${fence}`;
  },
});

function containsImage(tokens) {
  return (tokens ?? []).some((t) => t.type === 'image' || containsImage(t.tokens));
}

// Inline tokens the rich form cannot hold become raw chips.
export function rawInlineTokens(tokens) {
  return tokens.map((token) => {
    if (token.type === 'html' || (token.type === 'link' && containsImage(token.tokens)))
      return { type: 'rawInline', raw: token.raw };
    return token;
  });
}
