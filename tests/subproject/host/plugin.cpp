// A function of the host's own shared library, declared without any visibility attribute: the
// host's build exports it unless a hidden-visibility preset has reached the host's targets.
int hostPluginAnswer() {
    return 42;
}
