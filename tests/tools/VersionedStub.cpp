// A small executable with the version note 3.1.0.7, standing in for the toolkit's programs.
int main() {
    return 0;
}
