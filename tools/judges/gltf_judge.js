// The glTF validator reads each file named on standard input, one JSON request a line, and
// answers with one line "JUDGE {...}": its counts of errors and warnings, the first messages,
// and what it counted of the mesh (vertices, triangles, texture coordinate sets, attributes).
'use strict';
const fs = require('fs');
const readline = require('readline');
const validator = require('gltf-validator');

const lines = readline.createInterface({input: process.stdin});
let queue = Promise.resolve();
lines.on('line', (line) => {
  queue = queue.then(async () => {
    const request = JSON.parse(line);
    let answer;
    try {
      const bytes = fs.readFileSync(request.file);
      const report = await validator.validateBytes(new Uint8Array(bytes));
      const info = report.info || {};
      answer = {
        errors: report.issues.numErrors,
        warnings: report.issues.numWarnings,
        said: report.issues.messages.filter((m) => m.severity <= 1).slice(0, 3)
                  .map((m) => `${m.code}: ${m.message} (${m.pointer || ''})`),
        vertices: info.totalVertexCount,
        faces: info.totalTriangleCount,
        uvSets: info.maxUVs,
        attributes: info.maxAttributes,
      };
    } catch (error) {
      answer = {error: String(error)};
    }
    process.stdout.write('JUDGE ' + JSON.stringify(answer) + '\n');
  });
});
