#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::fputs("usage: spss2vf --orthogonal LOADINGS [-o OUT.vf] [--title TEXT]\n"
               "       spss2vf --oblique LOADINGS CORRELATIONS [-o OUT.vf] [--title TEXT]\n",
               stderr);
    return 2;
}
