// The rich-text Markdown editor page. The application talks to it through the
// global `editorBridge`; the page answers through the web channel object
// `editorHost` ("contentChanged" with the whole document as Markdown after
// each user edit, "heightChanged" from the injected height reporter).
import { Editor } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';
import Image from '@tiptap/extension-image';
import { TaskItem, TaskList } from '@tiptap/extension-list';
import { TableKit } from '@tiptap/extension-table';
import { Markdown } from '@tiptap/markdown';
import { BlockPreservingWriter } from './fidelity.js';
import { EscapingParagraph, installEscaping } from './escaping.js';
import './editor.css';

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
      link: { openOnClick: false, autolink: false, linkOnPaste: true },
    }),
    EscapingParagraph,
    Image,
    TaskList,
    TaskItem.configure({ nested: true }),
    TableKit.configure({ table: { resizable: false } }),
    Markdown,
  ],
  onUpdate: () => post('contentChanged', writer.write()),
});
installEscaping(editor.markdown);
const writer = new BlockPreservingWriter(editor);

// A link is followed only on purpose (Ctrl or Cmd click); the application opens it
// in the default browser and the page itself never navigates.
document.addEventListener('click', (event) => {
  const anchor = event.target instanceof Element ? event.target.closest('a[href]') : null;
  if (!anchor) return;
  event.preventDefault();
  if (event.ctrlKey || event.metaKey) window.open(anchor.href, '_blank');
});

function chain() {
  return editor.chain().focus();
}

window.editorBridge = {
  // Loads a document without reporting it as an edit. Returns whether writing
  // the document back gives exactly the text that was loaded.
  setContent(markdown) {
    const text = typeof markdown === 'string' ? markdown : '';
    editor.commands.setContent(text, { contentType: 'markdown', emitUpdate: false });
    writer.remember(text);
    return writer.write() === text;
  },
  getMarkdown() {
    return writer.write();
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

// The application waits for this before its first call.
if (window.qt && window.qt.webChannelTransport && window.QWebChannel) {
  new window.QWebChannel(window.qt.webChannelTransport, (channel) => {
    host = channel.objects.editorHost;
    if (host) host.ready();
  });
}
