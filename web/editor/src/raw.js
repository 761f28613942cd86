// Markdown the editor has no rich form for is kept as it was written: inline
// HTML tags and linked images become inline chips, HTML blocks become blocks,
// each showing its source and written back unchanged. The user sees them, can
// delete or move them, but does not edit inside them.
import { Node } from '@tiptap/core';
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

// A heading whose text ends in number signs would lose them as a closing sequence.
export const EscapingHeading = Heading.extend({
  renderMarkdown(node, helpers, context) {
    const text = this.parent?.(node, helpers, context) ?? '';
    return text.replace(/(\s)(#+)(\s*)$/, '$1\\$2$3');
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
