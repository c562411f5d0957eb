#include "core/graphics/Picture.h"

#include <algorithm>
#include <utility>

namespace corvantile {

Picture::Node::~Node() {
  // Release predecessors this node alone holds one by one instead of recursively.
  std::shared_ptr<const Node> next = std::move(previous);
  while (next && next.use_count() == 1)
    next = std::move(next->previous);
}

Picture Picture::appended(std::vector<Record> records) const {
  Picture result = *this;
  if (records.empty()) return result;
  auto node = std::make_shared<Node>();
  node->previous = last_;
  node->total = recordCount() + records.size();
  node->records = std::move(records);
  result.last_ = std::move(node);
  return result;
}

std::vector<const Picture::Node*> Picture::chain() const {
  std::vector<const Node*> nodes;
  for (const Node* n = last_.get(); n != nullptr; n = n->previous.get())
    nodes.push_back(n);
  std::reverse(nodes.begin(), nodes.end());
  return nodes;
}

}  // namespace corvantile
