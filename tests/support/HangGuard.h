#pragma once
// How long a test waits for what a program, a thread or a device must do before it takes it for
// hung. On a machine loaded by other work each may wait seconds for its turn; every such wait
// ends as soon as what it waits for has come, so the guard costs nothing when all goes well. A
// test whose point is how soon something happens judges that otherwise (CPU time, the order of
// events), never by this.
namespace testsupport {

constexpr int kHangMs = 60000;

}  // namespace testsupport
