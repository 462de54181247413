// The lumbra program. Until the application shell exists it only brings the
// foundations up and down again.
int main() { return 0; }
