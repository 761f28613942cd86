// Quick lookups in a text's link reference definitions.
//
// The lexer lists the labels of all definitions every time it reads a run of
// inline text (each paragraph, heading, link text and emphasis). It keeps them
// in an object without a prototype, which the engine stores as a hash table;
// listing the keys of that takes microseconds for a hundred or more labels,
// over and over for a long post. An object with the same labels, built by
// copying and then given no prototype, is stored the fast way and lists its
// keys twenty times quicker, while it still has no inherited names a label
// could hit ("constructor", "__proto__").

const quick = new WeakSet();

// A copy of definitions that lists its labels quickly.
export function quickDefinitions(definitions) {
  const copy = Object.setPrototypeOf({ ...definitions }, null);
  quick.add(copy);
  return copy;
}

function isEmpty(definitions) {
  for (const label in definitions) return false;
  return true;
}

// Every lexer of the editor swaps its definitions for a quick copy when it
// first reads inline text, by when it has read its blocks and found their
// definitions. One it finds later goes into the copy it holds from then on.
export function installQuickDefinitions(manager) {
  const lexer = manager.createLexer();
  const prototype = Object.getPrototypeOf(lexer);
  const inlineTokens = prototype.inlineTokens;
  prototype.inlineTokens = function (src, tokens) {
    const definitions = this.tokens?.links;
    if (definitions && !quick.has(definitions) && !isEmpty(definitions))
      this.tokens.links = quickDefinitions(definitions);
    return inlineTokens.call(this, src, tokens);
  };
}
