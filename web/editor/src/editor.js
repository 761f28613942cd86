// The rich-text Markdown editor page. The application talks to it through the
// global `editorBridge`; the page answers through the web channel object
// `editorHost` ("contentChanged" with the whole document as Markdown after
// each user edit, "heightChanged" from the injected height reporter).
import { stackTraceLimit } from './prelude.js';
import { Editor } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';
import Code from '@tiptap/extension-code';
import Image from '@tiptap/extension-image';
import { TaskItem, TaskList } from '@tiptap/extension-list';
import { Table, TableKit } from '@tiptap/extension-table';
import { Markdown } from '@tiptap/markdown';
import { EditorState, Plugin, Selection, TextSelection } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { installQuickDefinitions } from './definitions.js';
import { BlockPreservingWriter, alignment } from './fidelity.js';
import { AutolinkingLink, EscapingParagraph, installEscaping } from './escaping.js';
import { EscapingHeading, FencingCodeBlock, RawBlock, RawInline, SoftBreakingHardBreak, rawInlineTokens } from './raw.js';
import './editor.css';

Error.stackTraceLimit = stackTraceLimit;

// The task list reader splits the whole rest of the text into lines each time
// it is tried; it is tried at every block, so it is only let try where a task item starts.
const taskItemStart = /^\s*[-+*]\s+\[[ xX]\]\s+/;
const QuickTaskList = TaskList.extend({
  markdownTokenizer: {
    ...TaskList.config.markdownTokenizer,
    tokenize(src, tokens, lexer) {
      if (!taskItemStart.test(src)) return undefined;
      return TaskList.config.markdownTokenizer.tokenize.call(this, src, tokens, lexer);
    },
  },
});

// A task's checkbox is no stop of the Tab round of its own: the keyboard
// goes from the editor to the form's next control, as from any other text.
const UntabbableTaskItem = TaskItem.extend({
  addNodeView() {
    const makeView = this.parent?.();
    return (props) => {
      const view = makeView(props);
      const checkbox = view.dom.querySelector('input[type="checkbox"]');
      if (checkbox) checkbox.tabIndex = -1;
      return view;
    };
  },
});

// The table reader's start test splits the whole rest of the text into lines
// and is tried at every paragraph; only the first two lines count.
const tableDelimiterRow = /^[ \t|:]*-[ \t|:-]*$/;
const QuickTable = Table.extend({
  markdownTokenizer: {
    ...Table.config.markdownTokenizer,
    start(src) {
      const first = src.indexOf('\n');
      if (first < 0) return -1;
      const second = src.indexOf('\n', first + 1);
      const delimiter = src.slice(first + 1, second < 0 ? src.length : second);
      if (!tableDelimiterRow.test(delimiter) || !delimiter.includes('|')) return -1;
      return src.slice(0, first).includes('|') ? 0 : -1;
    },
  },
});

// Markdown puts code spans inside emphasis and links (`*a `b`*`); a code mark
// that shut out the others would drop them when the browser's text is read back.
const CodeInEmphasis = Code.extend({ excludes: 'code' });

let host = null;

function post(name, body) {
  if (host) host.postMessage(name, body);
}

// The height reporter that the application injects posts through this.
window.editorHost = { postMessage: post };

const editor = new Editor({
  element: document.getElementById('editor'),
  extensions: [
    StarterKit.configure({
      // Markdown has no underline; a mark that cannot be written out would be lost on save.
      underline: false,
      paragraph: false,
      heading: false,
      hardBreak: false,
      link: false,
      codeBlock: false,
      code: false,
    }),
    CodeInEmphasis,
    AutolinkingLink.configure({ openOnClick: false, autolink: false, linkOnPaste: true }),
    EscapingParagraph,
    EscapingHeading,
    FencingCodeBlock,
    SoftBreakingHardBreak,
    // Images stand in the text where they were written.
    Image.configure({ inline: true }),
    RawInline,
    RawBlock,
    QuickTaskList,
    UntabbableTaskItem.configure({ nested: true }),
    QuickTable.configure({ resizable: false }),
    TableKit.configure({ table: false }),
    Markdown,
  ],
  // Each report names the text it was made from, so the application can tell
  // one about a document it has since replaced.
  onUpdate: () => post('contentChanged', { markdown: pageText(), given: given.number }),
});
installEscaping(editor.markdown);
installQuickDefinitions(editor.markdown);

// The document as Markdown; should keeping the source ever fail, the edit
// still reaches the application, written in the editor's own style.
function currentMarkdown() {
  try {
    return writer.write();
  } catch (error) {
    console.error(error);
    return editor.markdown.serialize(editor.getJSON());
  }
}
{
  const manager = editor.markdown;
  const parseInlineTokens = manager.parseInlineTokens.bind(manager);
  manager.parseInlineTokens = (tokens) => parseInlineTokens(rawInlineTokens(tokens));
}
const writer = new BlockPreservingWriter(editor);

// The text last given to the page and the document it made. Until the user
// changes that document the page's text is the given one, as it was written:
// a text the editor cannot write back unchanged is never rewritten unasked.
let given = { text: '', doc: editor.state.doc, number: 0 };

function changedSinceGiven() {
  return !editor.state.doc.eq(given.doc);
}

// The text of the document last written out. The report of each change
// writes it once; every later reading of the same document (the
// application asks again and again while it waits for its input marker)
// reuses it, which on a long text is what keeps the asking within its time.
let written = { doc: null, text: '' };

function pageText() {
  const doc = editor.state.doc;
  if (written.doc !== doc) written = { doc, text: changedSinceGiven() ? currentMarkdown() : given.text };
  return written.text;
}

// Blocks holding Markdown the editor cannot keep are marked before anyone edits them.
editor.registerPlugin(new Plugin({
  props: {
    decorations(state) {
      const decorations = [];
      state.doc.forEach((node, offset) => {
        if (writer.isUnkept(node))
          decorations.push(Decoration.node(offset, offset + node.nodeSize, {
            class: 'unkept',
            title: 'This block uses Markdown the editor cannot show. Editing it here may rewrite it; use Source to keep it as written.',
          }));
      });
      return DecorationSet.create(state.doc, decorations);
    },
  },
}));

// Where the caret stands in the page's viewport, told once the page has
// drawn it, with why it is told: 'moved' after every move of it while the
// editor has the focus (keys, typing, a paste, undo, a click), 'placed' where
// a switch of modes put it (see placeCaretAt()), 'resized' when the page's
// size changes (the text reflows, or the application made the page as tall
// as its text), 'scrolled' when the page scrolls its own text (the wheel, its
// scroll bar). The application keeps the line of a moved caret in view in the
// form around the editor; one that only the page's size or scroll shifted it
// keeps in view only if the user had it there. Each report also tells the
// size the page was laid out at and whether its whole text stood within it:
// where a switch of modes keeps a line where it stood in the form, it goes by
// a report of the page laid out at the size the application gave it, however
// late that comes.
const caretReasons = ['scrolled', 'resized', 'placed', 'moved'];
let caretReport = 0;
let caretReason = -1;
// The place whose line a switch of modes keeps where it stood in the form,
// the caret being out of the form's view; told with each report until the
// text changes.
let keptLine = null;
// The caret is being put where a switch of modes asked: no move of the user's.
let placing = false;
function reportCaret(reason) {
  caretReason = Math.max(caretReason, caretReasons.indexOf(reason));
  if (caretReport) return;
  caretReport = requestAnimationFrame(() => {
    caretReport = 0;
    const why = caretReasons[caretReason];
    caretReason = -1;
    const view = editor.view;
    if (!view.hasFocus()) return;
    let rect;
    let kept = null;
    try {
      rect = view.coordsAtPos(view.state.selection.head);
      if (keptLine !== null) {
        const line = view.coordsAtPos(keptLine);
        kept = { top: line.top, bottom: line.bottom };
      }
    } catch (error) {
      return;
    }
    const root = document.scrollingElement || document.documentElement;
    post('caret', {
      left: rect.left, top: rect.top, bottom: rect.bottom, why,
      width: innerWidth, height: innerHeight, fits: root.scrollHeight <= innerHeight, kept,
    });
  });
}
// A text the application gives comes with a new state, which makes this
// plugin's view anew rather than updating it: no move of the user's.
editor.registerPlugin(new Plugin({
  view: () => ({
    update(view, previous) {
      if (view.state.doc !== previous.doc) keptLine = null;
      if (!view.hasFocus()) return;
      if (view.state.doc !== previous.doc || !view.state.selection.eq(previous.selection))
        reportCaret(placing ? 'placed' : 'moved');
    },
  }),
}));
window.addEventListener('resize', () => reportCaret('resized'));
window.addEventListener('scroll', () => reportCaret('scrolled'), { passive: true });

// PageUp and PageDown move the caret by the height the application names
// (what the form around the editor shows), not the page's own, which is as
// tall as the whole text. With Shift they move the selection's end.
let pageStep = 0;
function moveCaretByPage(down, extend) {
  const view = editor.view;
  const { state } = view;
  const { doc, selection } = state;
  let caret;
  try {
    caret = view.coordsAtPos(selection.head);
  } catch (error) {
    return;
  }
  let target = (caret.top + caret.bottom) / 2 + (down ? pageStep : -pageStep);
  const text = view.dom.getBoundingClientRect();
  let head;
  if (target >= text.bottom) {
    head = Selection.atEnd(doc).head;
  } else if (target <= text.top) {
    head = Selection.atStart(doc).head;
  } else {
    // The text is found only at a point the page shows: a page that
    // scrolls its own text is scrolled there first.
    if (target < 0 || target >= innerHeight) {
      const before = scrollY;
      scrollBy(0, target - innerHeight / 2);
      target -= scrollY - before;
    }
    const found = view.posAtCoords({ left: caret.left, top: target });
    head = found ? found.pos : selection.head;
  }
  const $head = doc.resolve(head);
  const moved = extend ? TextSelection.between(doc.resolve(selection.anchor), $head) : Selection.near($head);
  // At the text's start or end the caret stays, but the form has moved a
  // page: told where the caret is all the same, so the form brings it back.
  if (moved.eq(selection)) {
    reportCaret('moved');
    return;
  }
  view.dispatch(state.tr.setSelection(moved).scrollIntoView());
}
// The editor undoes a caret that lands on the text's very start within a
// moment of its taking the focus, as a browser's reset of the caret on focus.
// Once a key is pressed the caret's moves are the user's: Home, Ctrl+Home or
// Up typed at once, held while the page loaded or handed over with the focus
// by a busy machine, stand.
window.addEventListener('keydown', () => {
  if (editor.view.input) editor.view.input.lastFocus = 0;
}, true);
window.addEventListener('keydown', (event) => {
  if ((event.key !== 'PageDown' && event.key !== 'PageUp') || pageStep <= 0) return;
  if (event.ctrlKey || event.altKey || event.metaKey || !editor.view.hasFocus()) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  moveCaretByPage(event.key === 'PageDown', event.shiftKey);
}, true);

// Tab and Shift+Tab move the keyboard between the form's controls and change
// no text. Tab indents a list item that can be indented, as writers expect,
// and Shift+Tab takes that back: it lifts an item that stands in an outer
// item of its kind one level out. Both walk a table's cells, Tab forward,
// Shift+Tab backward; anywhere else they go on to the next control or back to
// the one before: no top-level item is lifted out of its list, no row is
// added after a table's last cell and no paragraph is drawn into the list
// above it. In a code block the item around it stays where it is: there Tab
// leaves. Ctrl+Tab and Ctrl+Shift+Tab, which the application takes, leave the
// editor from anywhere in it.
// What Tab acts on where the selection starts: the innermost table cell or
// list item around it ('cell', or the item's type), or nothing. An item of
// another kind further out (the list item a task list or a table is put
// in) is not the one the user is in, and is left as it is.
function tabTarget() {
  const { $from } = editor.state.selection;
  let inCode = false;
  for (let depth = $from.depth; depth > 0; depth--) {
    const name = $from.node(depth).type.name;
    if (name === 'codeBlock') inCode = true;
    if (name === 'tableCell' || name === 'tableHeader') return 'cell';
    if (!inCode && (name === 'listItem' || name === 'taskItem')) return name;
  }
  return null;
}
// Whether the items of the selection, all of them, stand in an outer item of
// their kind, so that lifting them moves them one level out: lifting items of
// a top-level list (or a selection reaching into one) would take them out of
// their list.
function liftsToOuterItem(name) {
  const { $from, $to } = editor.state.selection;
  const type = editor.schema.nodes[name];
  const range = $from.blockRange($to, (node) => node.childCount > 0 && node.firstChild.type === type);
  return !!range && range.depth >= 2 && $from.node(range.depth - 1).type === type;
}
window.addEventListener('keydown', (event) => {
  if (event.key !== 'Tab' || event.ctrlKey || event.altKey || event.metaKey || event.isComposing) return;
  if (!editor.view.hasFocus()) return;
  const { commands } = editor;
  const target = tabTarget();
  const item = target !== null && target !== 'cell';
  const taken = event.shiftKey
    ? (item && liftsToOuterItem(target) ? commands.liftListItem(target) : commands.goToPreviousCell())
    : target === null ? false : item ? commands.sinkListItem(target) : commands.goToNextCell();
  // The editor's own bindings never see it; the browser moves the keyboard on unless it was taken.
  event.stopImmediatePropagation();
  if (taken) event.preventDefault();
}, true);

// A link is followed only on purpose (Ctrl or Cmd click); the application opens it
// in the default browser and the page itself never navigates.
document.addEventListener('click', (event) => {
  const anchor = event.target instanceof Element ? event.target.closest('a[href]') : null;
  if (!anchor) return;
  event.preventDefault();
  if (event.ctrlKey || event.metaKey) window.open(anchor.href, '_blank');
});

// A click in the empty area around or below the text puts the caret at its end.
// A press on the page's own scroll bars (a text past the height the
// application gives the page) is the scroll bar's: a click, a drag or an arrow
// scrolls the text and leaves the caret where it is. The user turns from the
// caret to reading elsewhere: a move of it not told yet (the page's frame
// comes late on a busy machine, and the browser tells the editor of a key's
// move only on a later turn) is told as a scroll, so that the form does not
// bring back the caret the user scrolls away from.
document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || !(event.target instanceof Element)) return;
  const page = document.documentElement;
  if (event.clientX >= page.clientWidth || event.clientY >= page.clientHeight) {
    document.dispatchEvent(new Event('selectionchange'));
    caretReason = Math.min(caretReason, caretReasons.indexOf('scrolled'));
    return;
  }
  const root = editor.view.dom;
  const last = root.lastElementChild;
  const outside = !root.contains(event.target);
  const below = event.target === root && (!last || event.clientY > last.getBoundingClientRect().bottom);
  if (!outside && !below) return;
  event.preventDefault();
  editor.commands.focus('end');
});

function chain() {
  return editor.chain().focus();
}

// The application follows what it passes on to the page (keys, input-method
// text, clicks) with a marker: a burst of key releases, F24, the marker's
// number in decimal digits as F13 (0) to F22 (9), then F23. Inputs reach the
// page in the order they were passed on, so once the page has seen a marker it
// has handled everything passed on before it. Only the last marker counts: one
// lost (to a page still loading, say) is settled by the next. A marker
// without a number (F24 then F23) asks the editor to take the focus, ahead of
// the keys passed on after it. One that starts with F24 twice carries a
// formatting command, given where the keys typed around it go, so it lands
// among them as the user gave it: see runHeldCommand(). The application
// keeps the user's own F13 to F24 from the page.
let inputMarker = 0;
let markerDigits = null;
let markerIsCommand = false;
window.addEventListener('keyup', (event) => {
  const key = event.key;
  const digit = /^F(1[3-9]|2[0-2])$/.test(key) ? Number(key.slice(1)) - 13 : null;
  if (key === 'F24') {
    markerIsCommand = markerDigits === '' && !markerIsCommand;
    markerDigits = '';
  } else if (digit !== null && markerDigits !== null) {
    markerDigits += String(digit);
  } else if (key === 'F23' && markerIsCommand) {
    const digits = markerDigits;
    markerDigits = null;
    markerIsCommand = false;
    runHeldCommand(digits);
  } else if (key === 'F23' && markerDigits) {
    inputMarker = Number(markerDigits);
    markerDigits = null;
  } else if (key === 'F23' && markerDigits === '') {
    markerDigits = null;
    window.editorBridge.takeFocus();
  } else {
    markerDigits = null;
    markerIsCommand = false;
    return;
  }
  event.stopImmediatePropagation();
  event.preventDefault();
}, true);

// The commands the application can give in their place among the keys,
// numbered as it numbers them; the one after the last sets a link.
const heldCommands = [
  () => window.editorBridge.toggleBold(),
  () => window.editorBridge.toggleItalic(),
  () => window.editorBridge.toggleStrike(),
  () => window.editorBridge.toggleHeading(1),
  () => window.editorBridge.toggleHeading(2),
  () => window.editorBridge.toggleHeading(3),
  () => window.editorBridge.toggleBulletList(),
  () => window.editorBridge.toggleOrderedList(),
  () => window.editorBridge.toggleCode(),
  () => window.editorBridge.toggleCodeBlock(),
  () => window.editorBridge.toggleBlockquote(),
  () => window.editorBridge.insertHorizontalRule(),
];

// Link addresses the application handed over ahead of the keys that name
// them, by their numbers.
const stagedLinks = new Map();

// The command's number in two digits; for a link, the number its address
// was handed over under follows.
function runHeldCommand(digits) {
  // The browser tells the editor of the caret moves and selections of the
  // keys given just before (Shift+Left, a click) only on a later turn: the
  // editor reads them now, so the command acts on the selection they made.
  document.dispatchEvent(new Event('selectionchange'));
  const number = Number(digits.slice(0, 2));
  if (number < heldCommands.length && digits.length === 2) {
    heldCommands[number]();
  } else if (number === heldCommands.length && digits.length > 2) {
    const link = Number(digits.slice(2));
    const url = stagedLinks.get(link);
    stagedLinks.delete(link);
    if (url !== undefined) window.editorBridge.setLink(url);
  }
}

// A place in the document and a place in its Markdown text are matched
// through the writer itself: a character no text holds is put at the place in
// the document, and the document written out holds it where the writer puts
// what is typed there. Where the writer writes the block around it anew (a
// table whose column grows), the place is found by matching that block's
// characters to the text's, or, failing that, as far as the two texts agree.
function offsetInText(position, markdown) {
  let mark = 0xe000;
  while (markdown.includes(String.fromCharCode(mark)) && mark < 0xf8ff) mark += 1;
  const marker = String.fromCharCode(mark);
  let marked;
  try {
    marked = writer.write(editor.state.tr.insertText(marker, position).doc);
  } catch (error) {
    return null;
  }
  const at = marked.indexOf(marker);
  if (at < 0) return null;
  const plain = marked.slice(0, at) + marked.slice(at + 1);
  if (plain === markdown) return at;
  let prefix = 0;
  while (prefix < at && prefix < markdown.length && plain[prefix] === markdown[prefix]) prefix += 1;
  if (prefix === at) return at;
  let suffix = 0;
  const limit = Math.min(plain.length - at, markdown.length - prefix);
  while (suffix < limit && plain[plain.length - 1 - suffix] === markdown[markdown.length - 1 - suffix]) suffix += 1;
  const map = alignment(plain.slice(prefix, plain.length - suffix), markdown.slice(prefix, markdown.length - suffix));
  if (map) {
    for (let i = at - prefix - 1; i >= 0; i -= 1) if (map[i] >= 0) return prefix + map[i] + 1;
  }
  return prefix;
}

// The place in the document whose character the given one of its Markdown
// text is, found among the places of the text shown by halving: each is
// matched to its character in the text (see offsetInText()). A character of
// Markdown's own marks goes to the place after them on its line (after a
// heading's hashes, a list's bullet, a cell's bar), or, with none there, to
// the end of what comes before.
function positionAtOffset(offset, markdown) {
  const doc = editor.state.doc;
  const offsetOf = (position) => offsetInText(position, markdown) ?? 0;
  let low = Selection.atStart(doc).head;
  let high = Selection.atEnd(doc).head;
  const first = offsetOf(low);
  if (offset <= first) return low;
  let highOffset = offsetOf(high);
  if (offset >= highOffset) return high;
  const between = () => {
    const middle = (low + high) >> 1;
    for (const direction of [1, -1]) {
      const found = Selection.findFrom(doc.resolve(middle), direction, true);
      if (found && found.head > low && found.head < high) return found.head;
    }
    return null;
  };
  for (let middle = between(); middle !== null; middle = between()) {
    const at = offsetOf(middle);
    if (at === offset) return middle;
    if (at < offset) {
      low = middle;
    } else {
      high = middle;
      highOffset = at;
    }
  }
  return markdown.slice(offset, highOffset).includes('\n') ? low : high;
}

// Names this document when it says it is ready: a greeting that comes in
// after a reload has replaced the document is told apart from the new one's.
const pageId = `${Date.now()}-${Math.random()}`;

window.editorBridge = {
  pageId,
  // Loads a document without reporting it as an edit; `number` counts the
  // texts the application sent. Returns whether writing the document back
  // gives exactly the text that was loaded.
  setContent(markdown, number) {
    const text = typeof markdown === 'string' ? markdown : '';
    const plugins = editor.state.plugins;
    const read = writer.read(text);
    let doc;
    if (read.doc) {
      // Loaded as the editor would, with what its plugins add to a new
      // document (the empty paragraph after a closing table or list).
      const state = EditorState.create({ doc: read.doc, plugins });
      doc = state.apply(state.tr.setMeta('addToHistory', false)).doc;
    } else {
      editor.commands.setContent(read.json, { emitUpdate: false });
      doc = editor.state.doc;
    }
    const kept = writer.remember(text, doc);
    // A loaded text starts a history of its own: undo never brings back another
    // text. The new state also draws the marks of blocks the editor cannot keep.
    editor.view.updateState(EditorState.create({ doc, plugins }));
    given = { text, doc: editor.state.doc, number: Number.isInteger(number) ? number : given.number };
    written = { doc: null, text: '' };
    keptLine = null;
    return kept && currentMarkdown() === text;
  },
  getMarkdown() {
    return currentMarkdown();
  },
  // How far PageUp and PageDown move the caret, in the page's pixels; 0
  // leaves them to the page.
  setPageStep(step) {
    pageStep = Number.isFinite(step) && step > 0 ? step : 0;
    return true;
  },
  // The view took the keyboard focus by Tab, which the page moves in on its
  // own only a moment later, or while the page was loading, which nothing in
  // the page saw: the editor takes it, with the caret where it stands, so
  // what is typed next goes there. Returns once it has.
  takeFocus() {
    if (!editor.view.hasFocus()) editor.view.focus();
    return true;
  },
  // Where the caret stands in the page's text, as the number of characters
  // of its Markdown before it (UTF-16 code units), with the length of that
  // text. Where a point is given (the page's pixels from the top left of what
  // it shows), also the place in the text shown there and where its line
  // stands. A switch to the source editor puts its caret on the same
  // character, and keeps that line, or the caret's, where it stood.
  textPlace(left, top) {
    const view = editor.view;
    const markdown = pageText();
    const offsetOf = (position) => offsetInText(Selection.near(view.state.doc.resolve(position)).head, markdown) ?? -1;
    const answer = { offset: offsetOf(view.state.selection.head), length: markdown.length };
    if (Number.isFinite(left) && Number.isFinite(top)) {
      const text = view.dom.getBoundingClientRect();
      const found = view.posAtCoords({ left: Math.min(Math.max(left, text.left + 1), text.right - 1), top });
      if (found) {
        const head = Selection.near(view.state.doc.resolve(found.pos)).head;
        try {
          const line = view.coordsAtPos(head);
          answer.shown = { offset: offsetOf(head), top: line.top, bottom: line.bottom };
        } catch (error) {
          // No place shown there.
        }
      }
    }
    return answer;
  },
  // Puts the caret before the character of the page's text that this many
  // characters of its Markdown come before (see textPlace()), or as near it
  // as the text shown has a place: Markdown's own marks (a heading's hashes,
  // a link's address, a table's bars) are no place in the text shown. With
  // `kept`, the caret stood out of the form's view: the line of that
  // character (the first the form showed) is told with each report of the
  // caret, for the form to keep where it stood.
  placeCaretAt(offset, kept) {
    if (!Number.isSafeInteger(offset) || offset < 0) return false;
    const view = editor.view;
    const markdown = pageText();
    const nearest = (at) => Selection.near(view.state.doc.resolve(positionAtOffset(at, markdown)));
    const placed = nearest(offset);
    keptLine = Number.isSafeInteger(kept) && kept >= 0 ? nearest(kept).head : null;
    const tr = view.state.tr.setSelection(placed);
    // Only a page that shows less than its text scrolls it: to the line kept,
    // or else to the caret.
    try {
      const shown = keptLine ?? placed.head;
      const rect = view.coordsAtPos(shown);
      if (rect.top < 0 || rect.bottom > innerHeight) {
        if (keptLine === null) tr.scrollIntoView();
        else scrollBy(0, rect.top);
      }
    } catch (error) {
      // Placed all the same.
    }
    // Told where it stands even where it stood there already.
    placing = true;
    try {
      if (!placed.eq(view.state.selection)) view.dispatch(tr);
    } finally {
      placing = false;
    }
    reportCaret('placed');
    return true;
  },
  // The text, with the last input marker handled before it was read and
  // whether the user changed the document since its text was given.
  getMarkdownAfterInputs() {
    return { markdown: pageText(), marker: inputMarker, changed: changedSinceGiven() };
  },
  // Keeps link addresses, as [number, address] pairs, for the keys that
  // will name them among the user's input.
  stageLinks(links) {
    if (!Array.isArray(links)) return false;
    for (const link of links) {
      if (Array.isArray(link) && Number.isSafeInteger(link[0]) && typeof link[1] === 'string')
        stagedLinks.set(link[0], link[1]);
    }
    return true;
  },
  // Addresses of links the application dropped before it named them.
  forgetLinks(numbers) {
    if (Array.isArray(numbers)) for (const number of numbers) stagedLinks.delete(number);
    return true;
  },
  setLink(url) {
    if (typeof url !== 'string' || url === '') return;
    if (editor.state.selection.empty && !editor.isActive('link')) {
      chain().insertContent({ type: 'text', text: url, marks: [{ type: 'link', attrs: { href: url } }] }).run();
    } else {
      chain().extendMarkRange('link').setLink({ href: url }).run();
    }
  },
  toggleBold: () => chain().toggleBold().run(),
  toggleItalic: () => chain().toggleItalic().run(),
  toggleStrike: () => chain().toggleStrike().run(),
  toggleHeading(level) {
    if ([1, 2, 3].includes(level)) chain().toggleHeading({ level }).run();
  },
  toggleBulletList: () => chain().toggleBulletList().run(),
  toggleOrderedList: () => chain().toggleOrderedList().run(),
  toggleCode: () => chain().toggleCode().run(),
  toggleCodeBlock: () => chain().toggleCodeBlock().run(),
  toggleBlockquote: () => chain().toggleBlockquote().run(),
  insertHorizontalRule: () => chain().setHorizontalRule().run(),
};

// The first text a page reads and writes pays for compiling the reader and
// the writer; the page does that once before it says it is ready, while it
// waits as the spare page for the next editor.
window.editorBridge.setContent([
  'Title', '=====', '', '# Heading', '', 'Some *emphasis*, __strong__, `code`, ~~struck~~ and [a link][site].', '',
  '- item', '    + nested', '', '3. third', '', '> quote', '', '| a | b |', '|:--|--:|', '| 1 | 2 |', '',
  '```js', 'x = 1;', '```', '', '[site]: https://example.com', '',
].join('\n'));
window.editorBridge.setContent('');

// The application waits for this before its first call.
if (window.qt && window.qt.webChannelTransport && window.QWebChannel) {
  new window.QWebChannel(window.qt.webChannelTransport, (channel) => {
    host = channel.objects.editorHost;
    if (host) host.ready(pageId);
  });
}
