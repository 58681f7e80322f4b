// Reads the Agent API's event stream with the npm EventSource client and
// prints each event's name and data, one per line, until it has seen as
// many as asked; then it closes the stream.
// Arguments: URL, token, number of events.
import EventSource from "eventsource";

const [url, token, wanted] = process.argv.slice(2);
const names = ["connected", "note_updated", "note_removed", "rebuild_started", "rebuild_completed", "rebuild_failed",
               "cleared", "tags_changed"];
const source = new EventSource(url, { headers: { Authorization: "Bearer " + token } });
let seen = 0;
const timer = setTimeout(() => { console.error("timed out"); process.exit(2); }, 20000);
for (const name of names) {
    source.addEventListener(name, (event) => {
        const data = JSON.parse(event.data);
        delete data.ts;
        console.log(name + " " + JSON.stringify(data));
        if (++seen >= Number(wanted)) {
            source.close();
            clearTimeout(timer);
        }
    });
}
source.onerror = (e) => {
    if (seen < Number(wanted)) {
        console.error("error " + (e.status ?? e.message ?? ""));
        process.exit(1);
    }
};
