<?php // expect: lines=23 source=15 comment=8 todo=1 blank=4 mixed=4
declare(strict_types=1);

namespace App\Controller;

use App\Entity\Post;

/**
 * Lists the posts.
 */
#[Route('/posts', name: 'post_list')]
final class PostController
{
    # the page size
    private const PER_PAGE = 20;

    public function list(int $page): array
    {
        $color = "#fff"; // white
        $path = 'C:\\dir\\'; # TODO: move to the configuration
        return []; // TODO: paginate
    }
}
