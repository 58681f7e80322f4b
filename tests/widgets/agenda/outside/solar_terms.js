// The days of the 24 solar terms by lunar-javascript, for the years asked
// ({"from": y, "to": y}): [["2025-02-03", "立春"], ...].
const { Solar } = require("lunar-javascript");

let input = "";
process.stdin.on("data", (d) => (input += d));
process.stdin.on("end", () => {
  const { from, to } = JSON.parse(input);
  const out = [];
  for (let day = Solar.fromYmd(from, 1, 1); day.getYear() <= to; day = day.next(1)) {
    const term = day.getLunar().getJieQi();
    if (term) out.push([day.toYmd(), term]);
  }
  process.stdout.write(JSON.stringify(out));
});
