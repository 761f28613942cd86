// Runs inside the editor page: loads each document of a corpus the way the
// application does and reports what the editor would do to it.
//
//   refused        setContent() said the document must open as source
//   silent         offered rich, but the text read back without an edit differs
//   edits          one character typed at the start and in the middle of the text of each top-level block
//   notOneChar     an edit whose written text is not the loaded text plus that character
//   otherBlocks    an edit that changed a top-level block other than the edited one
//   misread        an edit whose written text loads as another document than the edited one
//
// checkFidelity(documents) takes [{ name, markdown }] and returns a JSON text
// with the counts, the names of the documents behind each failure and the
// slowest open and read-back.
(function () {
  const root = document.querySelector('.ProseMirror');
  const editor = root.editor;

  // Top-level blocks of a text as the lexer splits them, without blank lines.
  function blocks(markdown) {
    return editor.markdown.instance.lexer(markdown.replace(/\r\n?/g, '\n'))
      .filter((t) => t.type !== 'space' && t.raw.trim() !== '')
      .map((t) => t.raw.replace(/\s+$/, ''));
  }

  // Text positions to type at: the start and the middle of the first and of
  // the longest text of each top-level block.
  function editPositions(doc) {
    const positions = [];
    doc.forEach((block, offset) => {
      const texts = [];
      block.descendants((node, pos) => {
        if (node.isText && node.text.trim() !== '') texts.push({ from: offset + 1 + pos, length: node.text.length });
        return true;
      });
      if (!texts.length) return;
      const longest = texts.reduce((a, b) => (b.length > a.length ? b : a));
      positions.push(texts[0].from, longest.from + Math.floor(longest.length / 2));
    });
    return [...new Set(positions)];
  }

  function load(markdown) {
    const started = performance.now();
    const rich = window.editorBridge.setContent(markdown);
    const back = window.editorBridge.getMarkdown();
    return { rich, back, ms: performance.now() - started };
  }

  window.checkFidelity = function (documents) {
    const report = { documents: documents.length, refused: [], silent: [], edits: 0, notOneChar: [], otherBlocks: [],
                     misread: [], slowest: { ms: 0, name: '' } };
    for (const { name, markdown } of documents) {
      const opened = load(markdown);
      if (opened.ms > report.slowest.ms) report.slowest = { ms: opened.ms, name };
      if (!opened.rich) {
        report.refused.push(name);
        continue;
      }
      if (opened.back !== markdown) {
        report.silent.push(name);
        continue;
      }
      const before = blocks(markdown);
      for (const position of editPositions(editor.state.doc)) {
        load(markdown);
        editor.view.dispatch(editor.state.tr.insertText('Z', position));
        const expected = JSON.stringify(editor.getJSON());
        const written = window.editorBridge.getMarkdown();
        report.edits += 1;
        const label = `${name} @${position}`;
        let at = 0;
        while (at < markdown.length && written[at] === markdown[at]) at += 1;
        const oneChar = written.length === markdown.length + 1 && written[at] === 'Z'
          && written.slice(at + 1) === markdown.slice(at);
        if (!oneChar) report.notOneChar.push(label);
        const after = blocks(written);
        const changed = after.length !== before.length ? 2 : after.filter((b, i) => b !== before[i]).length;
        if (changed > 1) report.otherBlocks.push(label);
        load(written);
        if (JSON.stringify(editor.getJSON()) !== expected) report.misread.push(label);
      }
    }
    return JSON.stringify(report);
  };
})();
