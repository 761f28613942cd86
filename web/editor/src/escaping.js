// Text escaping for Markdown output that keeps plain text plain: characters are
// escaped only where they would otherwise start markup, so "Fish & chips",
// "1 < 2" and "snake_case" are written as they read.
import Link from '@tiptap/extension-link';
import Paragraph from '@tiptap/extension-paragraph';

const wordCharacter = /[\p{L}\p{N}]/u;

// Characters that may need escaping in text, and a line start that may read as another block.
const markupCharacter = /[\\`*[\]~_&<]/;
const blockLineStart = /^\s*[#>+=\d-]/m;

export function escapeText(text) {
  if (!markupCharacter.test(text)) return text;
  return text
    .replace(/[\\`*[\]~]/g, '\\$&')
    .replace(/_/g, (match, offset, whole) =>
      wordCharacter.test(whole[offset - 1] ?? '') && wordCharacter.test(whole[offset + 1] ?? '') ? '_' : '\\_')
    .replace(/&(?=#\d+;|#[xX][0-9a-fA-F]+;|[A-Za-z][A-Za-z0-9]*;)/g, '&amp;')
    .replace(/<(?=[A-Za-z/!?])/g, '&lt;');
}

// A paragraph line that reads like the start of another block is escaped.
export function escapeLineStarts(markdown) {
  if (!blockLineStart.test(markdown)) return markdown;
  return markdown
    .split('\n')
    .map((line) =>
      line
        .replace(/^(\s*)(#{1,6})(?=\s|$)/, '$1\\$2')
        .replace(/^(\s*)>/, '$1\\>')
        .replace(/^(\s*)([-+])(?=\s|$)/, '$1\\$2')
        .replace(/^(\s*)(\d{1,9})([.)])(?=\s|$)/, '$1$2\\$3')
        .replace(/^(\s*)(=+|-{2,})(\s*)$/, '$1\\$2$3'))
    .join('\n');
}

export const EscapingParagraph = Paragraph.extend({
  // The line breaks of a hand-wrapped paragraph stay in its text as written.
  whitespace: 'pre',
  renderMarkdown(node, helpers, context) {
    return escapeLineStarts(this.parent?.(node, helpers, context) ?? '');
  },
});

// Named entities other than the four the parser knows ("&copy;", "&eacute;")
// become the characters they stand for instead of literal text.
const decoder = document.createElement('textarea');
function decodeNamedEntities(text) {
  return text.replace(/&[A-Za-z][A-Za-z0-9]{1,31};/g, (entity) => {
    decoder.innerHTML = entity;
    return decoder.value;
  });
}

// An address written as its own link text goes out as an autolink, where
// backslashes are literal, so it reads back as the same address.
const autolinkable = /^[A-Za-z][A-Za-z0-9+.-]{1,31}:[^\s<>\x00-\x1f]*$/;
export function isAutolink(href, text, title) {
  return !title && text === href && autolinkable.test(href);
}
function isAutolinkText(text, node) {
  return (node.marks || []).some((m) => m.type === 'link' && isAutolink(m.attrs?.href, text, m.attrs?.title));
}

export const AutolinkingLink = Link.extend({
  renderMarkdown(node, helpers, context) {
    const href = node.attrs?.href ?? '';
    if (isAutolink(href, context?.meta?.markText, node.attrs?.title)) return `<${helpers.renderChildren(node)}>`;
    // A destination with spaces, brackets or unbalanced parentheses goes in angle brackets.
    const plain = /^[^\s<>()\\]*(\([^\s<>()\\]*\)[^\s<>()\\]*)*$/.test(href);
    const destination = plain ? href : `<${href.replace(/[<>\\]/g, '\\$&')}>`;
    const title = node.attrs?.title;
    const text = helpers.renderChildren(node);
    return title ? `[${text}](${destination} "${title.replace(/["\\]/g, '\\$&')}")` : `[${text}](${destination})`;
  },
});

export function installEscaping(manager) {
  manager.encodeTextForMarkdown = function encodeTextForMarkdown(text, node, parentNode) {
    const inCode = (parentNode?.type != null && this.codeTypes.has(parentNode.type))
      || (node.marks || []).some((m) => this.codeTypes.has(typeof m === 'string' ? m : m.type));
    if (inCode || isAutolinkText(text, node)) return text;
    return escapeText(text);
  };
  const parseInlineTokens = manager.parseInlineTokens.bind(manager);
  manager.parseInlineTokens = (tokens) => parseInlineTokens(tokens).map((node) =>
    node.type === 'text' && typeof node.text === 'string' && node.text.includes('&')
      && !(node.marks ?? []).some((mark) => mark.type === 'code')
      ? { ...node, text: decodeNamedEntities(node.text) }
      : node);
}
