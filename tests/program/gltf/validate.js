// Validates glTF files, binary or JSON, with the Khronos validator; prints one line per file:
// "FILE errors=N warnings=N" and the messages of each (a JSON chunk or a .gltf's text that
// JSON.parse refuses counts as an error), and exits 1 when any has either. With --infos first,
// each line also counts the infos: "FILE errors=N warnings=N infos=N".
'use strict';
const fs = require('fs');
const validator = require('gltf-validator');

async function main() {
  let failed = false;
  const infos = process.argv[2] === '--infos';
  for (const file of process.argv.slice(infos ? 3 : 2)) {
    const bytes = fs.readFileSync(file);
    const report = await validator.validateBytes(new Uint8Array(bytes));
    const issues = report.issues;
    // The JSON chunk parsed on its own too, as any JSON reader would.
    let unparsed = 0;
    try {
      const json = file.endsWith('.gltf') ? bytes : bytes.subarray(20, 20 + bytes.readUInt32LE(12));
      JSON.parse(json.toString('utf8'));
    } catch (error) {
      unparsed = 1;
      console.log(`${file} JSON: ${error.message}`);
    }
    console.log(`${file} errors=${issues.numErrors + unparsed} warnings=${issues.numWarnings}` +
                (infos ? ` infos=${issues.numInfos}` : ''));
    for (const message of issues.messages) {
      if (message.severity <= 1) {
        console.log(`  ${message.code}: ${message.message} (${message.pointer || ''})`);
      }
    }
    failed = failed || issues.numErrors + unparsed > 0 || issues.numWarnings > 0;
  }
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(2);
});
