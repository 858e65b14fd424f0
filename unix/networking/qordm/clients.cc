/*
 * Keeps the connected clients in a doubly linked list headed by client_list. AddNewClient
 * allocates a record and its two buffers, names the peer with PeerHostName and pushes the record
 * at the head. DeleteClient closes the descriptor, frees everything, unlinks the record and calls
 * ClientGone. CloseIdleClients deletes each client that has been silent for max_idletime seconds
 * or more.
 */
#include "unix/networking/qordm/clients.h"

#include <cstdlib>
#include <cstring>
#include <netdb.h>

#include "unix/networking/qordm/config.h"
#include "unix/networking/qordm/error.h"
#include "unix/networking/qordm/io.h"
#include "unix/networking/qordm/os.h"
#include "unix/networking/qordm/userinfo.h"

namespace qordm {

ClientRec* client_list = nullptr;

namespace {

// A reverse name counts only when one of its forward addresses is the peer's.
bool resolvesTo(const char* name, const in_addr& address) {
    // Only IPv4 stream addresses are asked for, since the peer address is IPv4. The scan stops at
    // the first match.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0) return false;
    bool match = false;
    for (addrinfo* ai = list; ai && !match; ai = ai->ai_next)
        match = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr == address.s_addr;
    freeaddrinfo(list);
    return match;
}

}  // namespace

char* PeerHostName(const in_addr& address) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = address;
    char name[NI_MAXHOST];
    // With NI_NAMEREQD, the lookup fails when the address has no name instead of returning digits.
    // The name is kept only when it passes the file-name test and resolves back to the peer.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, name, sizeof name, nullptr, 0, NI_NAMEREQD) ==
            0 &&
        HostNameIsFileName(name) && resolvesTo(name, address))
        return strdup(name);
    return strdup(OsInetNtoa(reinterpret_cast<const unsigned char*>(&address.s_addr)));
}

int AddNewClient(int fd, const sockaddr_in& peer, time_t now) {
    auto* client = static_cast<ClientRec*>(std::calloc(1, sizeof(ClientRec)));
    auto* in = static_cast<unsigned char*>(std::malloc(kInputCapacity));
    auto* out = static_cast<unsigned char*>(std::malloc(kOutputCapacity));
    // The peer is looked up only when all three allocations succeeded. Any failure frees all
    // three, and freeing null does nothing.
    char* host = (client && in && out) ? PeerHostName(peer.sin_addr) : nullptr;
    if (!host) {
        std::free(client);
        std::free(in);
        std::free(out);
        LogError("Unable to allocate memory for new client");
        return -1;
    }
    client->fd = fd;
    client->host = host;
    client->last_activity = now;
    client->input = {0, 0, kInputCapacity, in};
    client->output = {0, 0, kOutputCapacity, out};
    client->prev = nullptr;
    client->next = client_list;
    if (client_list) client_list->prev = client;
    client_list = client;
    return 0;
}

void DeleteClient(ClientRec* client) {
    CloseFD(client->fd);
    std::free(client->host);
    std::free(client->input.data);
    std::free(client->output.data);
    // Removing the head moves client_list to the next record.
    if (client->prev)
        client->prev->next = client->next;
    else
        client_list = client->next;
    if (client->next) client->next->prev = client->prev;
    std::free(client);
    ClientGone();
}

void CloseIdleClients(time_t now) {
    Debug("checking idle clients, current time = %d\n", static_cast<int>(now));
    ClientRec* next;
    for (ClientRec* client = client_list; client; client = next) {
        // The next pointer is saved first, because DeleteClient frees the current record.
        next = client->next;
        // Example: last activity at 1000 with max_idletime 120 closes the client once now reaches
        // 1120.
        if (client->last_activity + max_idletime <= now) {
            LogInfo("Terminating idle client %s", client->host);
            DeleteClient(client);
        }
    }
}

}  // namespace qordm
