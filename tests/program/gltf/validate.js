// Validates binary glTF files with the Khronos validator; prints one line per file:
// "FILE errors=N warnings=N" and the messages of each, and exits 1 when any has either.
'use strict';
const fs = require('fs');
const validator = require('gltf-validator');

async function main() {
  let failed = false;
  for (const file of process.argv.slice(2)) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)));
    const issues = report.issues;
    console.log(`${file} errors=${issues.numErrors} warnings=${issues.numWarnings}`);
    for (const message of issues.messages) {
      if (message.severity <= 1) {
        console.log(`  ${message.code}: ${message.message} (${message.pointer || ''})`);
      }
    }
    failed = failed || issues.numErrors > 0 || issues.numWarnings > 0;
  }
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(2);
});
