// A plain libmicrohttpd server, the yardstick of what an empty call may cost: four I/O threads,
// each POST answered in the library's own handler with the bytes bare_server and OrlimMSvr send
// for an empty call (no queue, no workers, no deadlines, no budget). bench_load measures both
// HTTP layers against it.
//   plain_server --listen HOST:PORT   (other arguments are ignored)
#include "platform/remoting/ROMessageCodec.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

volatile std::sig_atomic_t stopping = 0;
void onSignal(int) { stopping = 1; }

QByteArray reply;

MHD_Result onAccess(void*, MHD_Connection* c, const char*, const char* method, const char*, const char*,
                    size_t* uploadSize, void** reqCls) {
  if (!*reqCls) {  // the headers: the body follows
    *reqCls = c;
    return MHD_YES;
  }
  if (*uploadSize) {
    *uploadSize = 0;
    return MHD_YES;
  }
  const bool post = std::strcmp(method, MHD_HTTP_METHOD_POST) == 0;
  MHD_Response* r = MHD_create_response_from_buffer(size_t(reply.size()), const_cast<char*>(reply.constData()),
                                                    MHD_RESPMEM_PERSISTENT);
  MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, "application/octet-stream");
  const MHD_Result ok = MHD_queue_response(c, post ? MHD_HTTP_OK : MHD_HTTP_METHOD_NOT_ALLOWED, r);
  MHD_destroy_response(r);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string listen = "127.0.0.1:0";
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--listen") == 0) listen = argv[i + 1];
  const size_t colon = listen.rfind(':');
  const std::string host = listen.substr(0, colon);
  const int port = std::atoi(listen.c_str() + colon + 1);

  ro::MessageData done;
  done.kind = ro::MessageKind::Response;
  done.library = QStringLiteral("CGLibrary");
  done.interfaceName = QStringLiteral("CGService");
  done.operation = QStringLiteral("LogOutResponse");
  reply = ro::EncodeMessage(done);

  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(uint16_t(port));
  if (inet_pton(AF_INET, host.c_str(), &at.sin_addr) != 1) return 1;
  MHD_Daemon* d = MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD, uint16_t(port), nullptr, nullptr, &onAccess, nullptr,
                                   MHD_OPTION_SOCK_ADDR, &at, MHD_OPTION_THREAD_POOL_SIZE, 4u,
                                   MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u, MHD_OPTION_END);
  if (!d) return 1;
  const MHD_DaemonInfo* info = MHD_get_daemon_info(d, MHD_DAEMON_INFO_BIND_PORT);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::printf("plain_server listening on %s:%u\n", host.c_str(), info ? unsigned(info->port) : 0u);
  std::fflush(stdout);
  while (!stopping) pause();
  MHD_stop_daemon(d);
  return 0;
}
