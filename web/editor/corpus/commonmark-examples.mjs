// Prints the CommonMark examples (from the commonmark-spec package, a
// development dependency) as a JSON array of { name, markdown } documents.
// Usage: node commonmark-examples.mjs > examples.json
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { tests } = require('commonmark-spec');
// The examples show tabs as arrows.
const documents = tests.map((example) => ({
  name: `example ${example.number} (${example.section})`,
  markdown: example.markdown.replace(/→/g, '\t'),
}));
process.stdout.write(JSON.stringify(documents));
