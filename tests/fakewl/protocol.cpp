// One dispatcher for every object of the fake: it makes the objects that
// requests create, closes the descriptors no handler took, destroys objects
// on their destructor requests, and runs the handler registered by name.
// Requests without a handler are accepted and ignored, so the fake needs no
// code for what it does not care about (titles, positioners, regions).
#include <unistd.h>

#include <cstring>
#include <map>

#include "fakewl/fake.h"

namespace fakewl {

namespace {

std::map<std::string, Request>& Requests() {
  static std::map<std::string, Request> table;
  return table;
}
std::map<std::string, std::function<void(wl_resource*)>>& Destroys() {
  static std::map<std::string, std::function<void(wl_resource*)>> table;
  return table;
}

void Destroyed(wl_resource* resource) {
  const auto it = Destroys().find(wl_resource_get_class(resource));
  if (it != Destroys().end()) it->second(resource);
}

int Dispatch(const void*, void* target, std::uint32_t opcode, const wl_message* message, wl_argument* args);

wl_resource* Make(wl_client* client, const wl_interface* interface, int version, std::uint32_t id) {
  wl_resource* r = wl_resource_create(client, interface, version, id);
  if (!r) {
    wl_client_post_no_memory(client);
    return nullptr;
  }
  wl_resource_set_dispatcher(r, Dispatch, nullptr, nullptr, Destroyed);
  return r;
}

int Dispatch(const void*, void* target, std::uint32_t, const wl_message* message, wl_argument* args) {
  auto* resource = static_cast<wl_resource*>(target);
  wl_client* client = wl_resource_get_client(resource);
  // The signature: a version first, then one letter per argument, each
  // maybe after a '?' (nullable).
  std::vector<int> fds;
  int index = 0;
  for (const char* c = message->signature; *c; ++c) {
    if (*c == '?' || (*c >= '0' && *c <= '9')) continue;
    if (*c == 'n') {
      wl_resource* made =
          Make(client, message->types[index], wl_resource_get_version(resource), args[index].n);
      if (!made) return 0;
      args[index].o = reinterpret_cast<wl_object*>(made);
    } else if (*c == 'h') {
      fds.push_back(index);
    }
    ++index;
  }
  const std::string name = std::string(wl_resource_get_class(resource)) + "." + message->name;
  const auto it = Requests().find(name);
  if (it != Requests().end()) it->second(resource, args);
  for (int i : fds)
    if (args[i].h >= 0) close(args[i].h);
  if (!std::strcmp(message->name, "destroy") || !std::strcmp(message->name, "release"))
    wl_resource_destroy(resource);
  return 0;
}

struct GlobalData {
  const wl_interface* interface;
  int version;
  std::function<void(wl_resource*)> bound;
};

void Bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
  auto* g = static_cast<GlobalData*>(data);
  wl_resource* r = Make(client, g->interface, int(version), id);
  if (r && g->bound) g->bound(r);
}

}  // namespace

void On(const char* interface, const char* request, Request handler) {
  Requests()[std::string(interface) + "." + request] = std::move(handler);
}

void OnDestroy(const char* interface, std::function<void(wl_resource*)> handler) {
  Destroys()[interface] = std::move(handler);
}

wl_global* Global(const wl_interface* interface, int version, std::function<void(wl_resource*)> bound) {
  static std::vector<std::unique_ptr<GlobalData>> globals;  // as long as the display
  globals.push_back(std::make_unique<GlobalData>(GlobalData{interface, version, std::move(bound)}));
  return wl_global_create(fake.display, interface, version, globals.back().get(), Bind);
}

wl_resource* Object(wl_argument* args, int index) { return reinterpret_cast<wl_resource*>(args[index].o); }
// A new_id argument is the resource made for it, passed as an object.
wl_resource* NewResource(wl_argument* args, int index) { return Object(args, index); }

}  // namespace fakewl
