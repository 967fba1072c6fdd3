"""A web server of the test's own on 127.0.0.1, that serves one page and counts what
is asked of it."""

import http.server
import threading


# An alert, a confirmation and a script error; then a request that says what the
# confirmation answered: the page went on, nobody had to close a dialog.
DIALOG_PAGE = b"""<html><body><p>signatures</p><script>
alert("alert");
var answer = confirm("confirm");
new Image().src = "/after?confirm=" + answer;
undefinedFunction();
</script></body></html>"""


class PageServer:
    """Serves `page` (DIALOG_PAGE by default) on 127.0.0.1 and counts the requests, by path.
    `path` is the address's path and query. What the page POSTs is kept in `posts`, the
    bodies as bytes, in order of arrival."""

    # A token in the address, as the real one carries: it must never be logged.
    def __init__(self, page=DIALOG_PAGE, path="/sig?bd_sig=token5f0c3a9e"):
        self.requests = []
        self.posts = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", 0))
                server.posts.append(self.rfile.read(length))
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.httpd.server_port}{path}"

    def pages(self):
        return [r for r in self.requests if r.startswith("/sig")]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
