// A DDE server for the tests: serves its topics and items over the socket
// wire and plays the awkward partner on demand.
//
//   dde_test_server [--service NAME] [--topic TOPIC]... [--delay MS]
//
// Items (the same on every topic): "greeting" is hello, "lines" one CR LF
// two, "zeroed" ab, a zero byte and cd; a poke stores any other item. The
// item "busy" answers busy to everything, "slow" answers after the delay,
// "readonly" refuses pokes, "rawpoke" and "rawexecute" answer the bytes the
// last poke or execute carried, in hexadecimal. Commands (execute): "busy",
// "slow", "refuse", "die" (ends at once without answering), "set ITEM
// TEXT" (stores the text and tells the item's advise links), "flood ITEM
// N" (N updates of the item before the answer). A poke tells
// the links too: hot links get the data, warm links only the news.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/dde.h"
#include "platform/sys/dde_transport.h"

namespace {

using namespace win;

volatile sig_atomic_t g_stop = 0;
void Stop(int) { g_stop = 1; }

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return text;
}

struct Client {
    int socket = -1;
    DdeFrameReader reader;
    std::string topic;
    std::map<std::string, bool> links;   // item (lower case) -> hot
};

struct Server {
    std::string service = "LumbraTest";
    std::vector<std::string> topics;
    int delayMs = 1500;
    std::map<std::string, std::string> items;   // lower-case name -> bytes as sent
    std::string lastPoke, lastExecute;
    std::vector<std::unique_ptr<Client>> clients;
};

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

void Reply(Client& c, const DdeFrame& request, uint16_t status, const std::string& data = {}) {
    DdeFrame reply;
    reply.kind = DdeFrameKind::Reply;
    reply.type = request.type;
    reply.status = status;
    reply.format = uint16_t(CF_TEXT);
    reply.transaction = request.transaction;
    reply.item = request.item;
    reply.data = data;
    DdeSendFrame(c.socket, reply, 2000);
}

// A text as a server sends it: zero-terminated.
std::string Terminated(const std::string& value) {
    return !value.empty() && value.back() == '\0' ? value : value + '\0';
}

void TellLinks(Server& s, const std::string& item) {
    const std::string key = Lower(item);
    for (auto& c : s.clients) {
        auto link = c->links.find(key);
        if (link == c->links.end()) continue;
        DdeFrame notice;
        notice.kind = DdeFrameKind::Notice;
        notice.type = uint16_t(link->second ? XTYP_ADVDATA : (XTYP_ADVDATA | XTYPF_NODATA));
        notice.format = uint16_t(CF_TEXT);
        notice.item = item;
        if (link->second) notice.data = Terminated(s.items[key]);
        DdeSendFrame(c->socket, notice, 2000);
    }
}

bool Served(const Server& s, const std::string& topic) {
    for (const std::string& t : s.topics)
        if (Lower(t) == Lower(topic)) return true;
    return false;
}

void Execute(Server& s, Client& c, const DdeFrame& f) {
    s.lastExecute = f.data;
    const std::string command = f.data.substr(0, f.data.find('\0'));
    if (command == "die") _exit(3);
    if (command == "busy") return Reply(c, f, kDdeBusy);
    if (command == "refuse") return Reply(c, f, 0);
    if (command == "slow") std::this_thread::sleep_for(std::chrono::milliseconds(s.delayMs));
    if (command.rfind("flood ", 0) == 0) {
        // "flood ITEM N": N updates of the item at once, then the answer.
        const size_t blank = command.find(' ', 6);
        const std::string item = command.substr(6, blank - 6);
        const int count = blank == std::string::npos ? 0 : std::atoi(command.c_str() + blank + 1);
        for (int i = 1; i <= count; ++i) {
            s.items[Lower(item)] = std::to_string(i);
            TellLinks(s, item);
        }
        return Reply(c, f, kDdeAck);
    }
    if (command.rfind("set ", 0) == 0) {
        const size_t blank = command.find(' ', 4);
        const std::string item = command.substr(4, blank == std::string::npos ? std::string::npos : blank - 4);
        s.items[Lower(item)] = blank == std::string::npos ? std::string() : command.substr(blank + 1);
        Reply(c, f, kDdeAck);
        return TellLinks(s, item);
    }
    Reply(c, f, kDdeAck);
}

// One frame of a client; false when the client goes.
bool Handle(Server& s, Client& c, const DdeFrame& f) {
    if (f.kind == DdeFrameKind::Notice) return !DdeTypeIs(f.type, XTYP_DISCONNECT);
    if (f.kind != DdeFrameKind::Request) return true;
    const UINT type = f.type & XTYP_MASK;   // compared without the flag bits
    const std::string key = Lower(f.item);
    if (type == (XTYP_WILDCONNECT & XTYP_MASK)) {
        std::string list;
        for (const std::string& t : s.topics)
            if (f.item.empty() || Lower(t) == key) list += t + '\0';
        Reply(c, f, kDdeAck, list);
        return true;
    }
    if (type == (XTYP_CONNECT & XTYP_MASK)) {
        if (!c.topic.empty() || !Served(s, f.item)) {
            Reply(c, f, 0);
            return true;
        }
        c.topic = f.item;
        Reply(c, f, kDdeAck, s.service);
        return true;
    }
    if (c.topic.empty()) {
        Reply(c, f, 0);
        return true;
    }
    if (type == (XTYP_EXECUTE & XTYP_MASK)) {
        Execute(s, c, f);
        return true;
    }
    if (key == "busy") {
        Reply(c, f, kDdeBusy);
        return true;
    }
    if (key == "slow") std::this_thread::sleep_for(std::chrono::milliseconds(s.delayMs));
    switch (type) {
    case XTYP_REQUEST & XTYP_MASK:
        if (key == "rawpoke") Reply(c, f, kDdeAck, Terminated(Hex(s.lastPoke)));
        else if (key == "rawexecute") Reply(c, f, kDdeAck, Terminated(Hex(s.lastExecute)));
        else if (key == "slow") Reply(c, f, kDdeAck, Terminated("late"));
        else if (s.items.count(key) != 0) Reply(c, f, kDdeAck, Terminated(s.items[key]));
        else Reply(c, f, 0);
        break;
    case XTYP_POKE & XTYP_MASK:
        s.lastPoke = f.data;
        if (key == "readonly") {
            Reply(c, f, 0);
            break;
        }
        s.items[key] = f.data;
        Reply(c, f, kDdeAck);
        TellLinks(s, f.item);
        break;
    case XTYP_ADVSTART & XTYP_MASK:
        c.links[key] = (f.type & XTYPF_NODATA) == 0;
        Reply(c, f, kDdeAck);
        break;
    case XTYP_ADVSTOP & XTYP_MASK:
        Reply(c, f, c.links.erase(key) != 0 ? kDdeAck : 0);
        break;
    default:
        Reply(c, f, 0);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Server s;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--service") s.service = argv[i + 1];
        else if (option == "--topic") s.topics.push_back(argv[i + 1]);
        else if (option == "--delay") s.delayMs = std::atoi(argv[i + 1]);
    }
    if (s.topics.empty()) s.topics.push_back("Data");
    s.items["greeting"] = std::string("hello") + '\0';
    s.items["lines"] = std::string("one\r\ntwo") + '\0';
    s.items["zeroed"] = std::string("ab") + '\0' + "cd" + '\0';

    std::string error;
    const int listening = DdeListenService(s.service, &error);
    if (listening < 0) {
        std::fprintf(stderr, "dde_test_server: %s\n", error.c_str());
        return 2;
    }
    signal(SIGTERM, &Stop);
    signal(SIGINT, &Stop);
    signal(SIGPIPE, SIG_IGN);
    while (!g_stop) {
        std::vector<pollfd> polls{{listening, POLLIN, 0}};
        for (auto& c : s.clients) polls.push_back({c->socket, POLLIN, 0});
        if (poll(polls.data(), polls.size(), 200) <= 0) continue;
        if (polls[0].revents != 0) {
            const int socket = DdeAcceptConnection(listening);
            if (socket >= 0) {
                auto c = std::make_unique<Client>();
                c->socket = socket;
                s.clients.push_back(std::move(c));
            }
        }
        for (size_t i = 1; i < polls.size(); ++i) {
            if (polls[i].revents == 0) continue;
            Client& c = *s.clients[i - 1];
            const DdeFrameReader::Status status = c.reader.ReadAvailable(c.socket);
            DdeFrame frame;
            bool open = true;
            while (open && c.reader.Next(&frame)) open = Handle(s, c, frame);
            if (!open || status != DdeFrameReader::Status::Open || c.reader.Damaged()) {
                DdeCloseSocket(c.socket);
                c.socket = -1;
            }
        }
        std::erase_if(s.clients, [](const std::unique_ptr<Client>& c) { return c->socket < 0; });
    }
    DdeCloseSocket(listening);
    DdeRemoveServiceSocket(s.service);
    return 0;
}
